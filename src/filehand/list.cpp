// Singly linked lists of untyped pointers.
#include "src/filehand/list.h"

#include <cstdlib>

#include "src/filehand/precondition.h"

ListStruct* NewList() {
  // calloc zeroes the record, so the list starts with count 0 and null first and last nodes.
  return static_cast<ListStruct*>(calloc(1, sizeof(ListStruct)));
}

ListStruct* NewSingletonList(void* element) {
  ListStruct* list = NewList();
  if (list == nullptr) return nullptr;
  // The empty list is freed so the caller gets null rather than an empty list.
  if (!AddElementToList(element, list)) {
    DisposeList(list);
    return nullptr;
  }
  return list;
}

ListNodeStruct* NewListNode(void* element) {
  ListNodeStruct* node = static_cast<ListNodeStruct*>(malloc(sizeof(ListNodeStruct)));
  if (node == nullptr) return nullptr;
  node->element = element;
  node->next = nullptr;
  return node;
}

bool AddElementToList(void* element, ListStruct* list) {
  FH_REQUIRE_LIST(list);
  ListNodeStruct* node = NewListNode(element);
  if (node == nullptr) return false;
  // A null lastNode means empty, so the new node becomes both first and last.
  if (list->lastNode == nullptr) {
    list->firstNode = node;
  } else {
    list->lastNode->next = node;
  }
  list->lastNode = node;
  list->elementCount++;
  return true;
}

void RemoveElementFromList(void* element, ListStruct* list) {
  FH_REQUIRE_LIST(list);
  ListNodeStruct* previous = nullptr;
  ListNodeStruct* node = list->firstNode;
  // The whole chain is scanned so every duplicate goes; next is saved before the node is freed.
  while (node != nullptr) {
    ListNodeStruct* next = node->next;
    if (node->element == element) {
      if (previous == nullptr) {
        list->firstNode = next;
      } else {
        previous->next = next;
      }
      // When the tail is removed, lastNode falls back to the last kept node, or null when none is
      // left.
      if (list->lastNode == node) list->lastNode = previous;
      free(node);
      list->elementCount--;
    } else {
      // previous only advances over kept nodes, so it is always the node before node.
      previous = node;
    }
    node = next;
  }
}

void ClearList(ListStruct* list) {
  FH_REQUIRE_LIST(list);
  ListNodeStruct* node = list->firstNode;
  while (node != nullptr) {
    ListNodeStruct* next = node->next;
    free(node);
    node = next;
  }
  list->firstNode = nullptr;
  list->lastNode = nullptr;
  list->elementCount = 0;
}

void DisposeList(ListStruct* list) {
  // Nodes are separate allocations, so they are freed before the record; elements stay untouched.
  ClearList(list);
  free(list);
}

ListNodeStruct* FirstNode(const ListStruct* list) {
  FH_REQUIRE_LIST(list);
  // An empty list breaks the precondition instead of yielding null.
  FH_REQUIRE(list->elementCount > 0);
  return list->firstNode;
}

ListNodeStruct* LastNode(const ListStruct* list) {
  FH_REQUIRE_LIST(list);
  FH_REQUIRE(list->elementCount > 0);
  return list->lastNode;
}

int ListSize(const ListStruct* list) {
  FH_REQUIRE_LIST(list);
  return list->elementCount;
}

void ListTraverseElements(ListElementFunc fn, ListStruct* list) {
  FH_REQUIRE_LIST(list);
  FH_REQUIRE(fn != nullptr);
  for (ListNodeStruct* node = list->firstNode; node != nullptr; node = node->next) {
    fn(node->element);
  }
}

void ListUpdateElements(ListUpdateFunc fn, ListStruct* list) {
  FH_REQUIRE_LIST(list);
  FH_REQUIRE(fn != nullptr);
  for (ListNodeStruct* node = list->firstNode; node != nullptr; node = node->next) {
    node->element = fn(node->element);
  }
}
