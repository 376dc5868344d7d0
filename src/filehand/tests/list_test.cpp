// Lists: node chain, firstNode/lastNode and elementCount after every change.
#include "src/filehand/list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Fixed storage gives each element a distinct, stable address. The list tests compare these
// pointers, and only Visit and Next read the ints behind them.
int items[6] = {0, 1, 2, 3, 4, 5};
void* Item(int i) { return &items[i]; }

// The elements in chain order, after checking the record's invariants.
std::vector<void*> Elements(const ListStruct* list) {
  // The walk follows next pointers from firstNode, then compares the cached count and lastNode
  // with what it found. A change that forgets to update either field fails here at once, not at
  // some later append.
  std::vector<void*> out;
  const ListNodeStruct* last = nullptr;
  for (const ListNodeStruct* node = list->firstNode; node != nullptr; node = node->next) {
    out.push_back(node->element);
    last = node;
  }
  EXPECT_EQ(list->elementCount, static_cast<int>(out.size()));
  EXPECT_EQ(list->lastNode, last);
  EXPECT_EQ(list->firstNode == nullptr, list->lastNode == nullptr);
  EXPECT_EQ(ListSize(list), list->elementCount);
  return out;
}

// Turns indices into the matching item addresses, for comparison with Elements.
std::vector<void*> Items(std::initializer_list<int> indices) {
  std::vector<void*> out;
  for (int i : indices) out.push_back(Item(i));
  return out;
}

struct RemoveCase {
  const char* name;
  std::vector<int> start;
  int remove;
  std::vector<int> expected;
};

TEST(List, RemoveKeepsChainConsistent) {
  // The "every duplicate" and "all nodes" rows show that removal drops each node holding the
  // pointer, not only the first one. The "absent" and "from empty" rows must leave the list as it
  // was.
  const RemoveCase cases[] = {
      {"first", {1, 2, 3}, 1, {2, 3}},
      {"middle", {1, 2, 3}, 2, {1, 3}},
      {"last", {1, 2, 3}, 3, {1, 2}},
      {"only", {1}, 1, {}},
      {"absent", {1, 2}, 4, {1, 2}},
      {"every duplicate", {2, 1, 2, 3, 2}, 2, {1, 3}},
      {"all nodes", {5, 5, 5}, 5, {}},
      {"from empty", {}, 1, {}},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListStruct* list = NewList();
    ASSERT_NE(list, nullptr);
    for (int i : c.start) ASSERT_TRUE(AddElementToList(Item(i), list));
    // Removal compares element pointers, so only nodes holding exactly Item(c.remove) go.
    RemoveElementFromList(Item(c.remove), list);
    std::vector<void*> expected;
    for (int i : c.expected) expected.push_back(Item(i));
    EXPECT_EQ(Elements(list), expected);
    // Appending afterwards must follow the remaining last node.
    ASSERT_TRUE(AddElementToList(Item(0), list));
    expected.push_back(Item(0));
    EXPECT_EQ(Elements(list), expected);
    EXPECT_EQ(LastNode(list)->element, Item(0));
    EXPECT_EQ(FirstNode(list)->element, expected.front());
    DisposeList(list);
  }
}

TEST(List, NewListsAndClear) {
  ListStruct* empty = NewList();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(Elements(empty).empty());

  ListStruct* single = NewSingletonList(Item(3));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(Elements(single), Items({3}));
  // With a single node, the first and last nodes are the same record.
  EXPECT_EQ(FirstNode(single), LastNode(single));

  ListNodeStruct* node = NewListNode(Item(2));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->element, Item(2));
  EXPECT_EQ(node->next, nullptr);
  // NewListNode makes a loose node that belongs to no list, so the test frees it itself.
  free(node);

  // A null element is stored like any other pointer.
  ASSERT_TRUE(AddElementToList(nullptr, single));
  ASSERT_TRUE(AddElementToList(Item(4), single));
  EXPECT_EQ(Elements(single), std::vector<void*>({Item(3), nullptr, Item(4)}));
  RemoveElementFromList(nullptr, single);
  EXPECT_EQ(Elements(single), Items({3, 4}));

  // ClearList empties the list but keeps the record usable for further appends.
  ClearList(single);
  EXPECT_TRUE(Elements(single).empty());
  ASSERT_TRUE(AddElementToList(Item(1), single));
  EXPECT_EQ(Elements(single), Items({1}));
  DisposeList(single);
  DisposeList(empty);
}

// The callbacks receive only the element, so the visit order is gathered in a global.
std::vector<int> visited;
void Visit(void* element) { visited.push_back(*static_cast<int*>(element)); }
// Next steps to the following int in items, so an update turns 3, 1, 2 into 4, 2, 3.
void* Next(void* element) { return static_cast<int*>(element) + 1; }

TEST(List, TraverseAndUpdateInOrder) {
  ListStruct* list = NewList();
  for (int i : {3, 1, 2}) ASSERT_TRUE(AddElementToList(Item(i), list));
  visited.clear();
  ListTraverseElements(Visit, list);
  EXPECT_EQ(visited, std::vector<int>({3, 1, 2}));
  ListUpdateElements(Next, list);
  EXPECT_EQ(Elements(list), Items({4, 2, 3}));
  DisposeList(list);
}

TEST(ListDeathTest, PreconditionsAbort) {
  ListStruct* list = NewList();
  // Each failed precondition aborts with a message holding the matched text. FirstNode and
  // LastNode need a non-empty list, and ListSize rejects a negative count.
  EXPECT_DEATH(FirstNode(list), "elementCount");
  EXPECT_DEATH(LastNode(list), "elementCount");
  EXPECT_DEATH(AddElementToList(Item(1), nullptr), "nullptr");
  list->elementCount = -1;
  EXPECT_DEATH(ListSize(list), "elementCount");
  // The count is set back to zero so DisposeList runs on a valid record.
  list->elementCount = 0;
  DisposeList(list);
}

}  // namespace
