// Tables and string tables: keys, ownership, order.
#include "src/filehand/stable.h"
#include "src/filehand/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Walks the list from firstNode along next and reads each element as a TableEntryStruct, turning a
// null name into "<null>" so that a null key can be told apart from "". It also checks that
// TableSize agrees with the number of nodes, so every test that lists keys checks the size as
// well.
std::vector<std::string> Keys(const ListStruct* table) {
  std::vector<std::string> keys;
  for (const ListNodeStruct* n = table->firstNode; n != nullptr; n = n->next) {
    const char* name = static_cast<TableEntryStruct*>(n->element)->name;
    keys.push_back(name == nullptr ? "<null>" : name);
  }
  EXPECT_EQ(TableSize(table), static_cast<int>(keys.size()));
  return keys;
}

// Four ints whose addresses serve as distinct data pointers. TraverseUpdateAndPrint relies on
// their being adjacent: Shift turns &values[0] into &values[1] and &values[2] into &values[3].
int values[4];

TEST(Table, RegisterReplacesDataAndKeepsPosition) {
  ListStruct* table = NewTable();
  ASSERT_TRUE(RegisterEntryInTable("b", &values[0], table));
  ASSERT_TRUE(RegisterEntryInTable("a", &values[1], table));
  // Registering "b" a second time replaces its data in place: the key order stays b, a and nothing
  // is appended.
  ASSERT_TRUE(RegisterEntryInTable("b", &values[2], table));
  EXPECT_EQ(Keys(table), std::vector<std::string>({"b", "a"}));
  EXPECT_EQ(LookUpEntryInTable("b", table), &values[2]);
  EXPECT_EQ(LookUpEntryInTable("a", table), &values[1]);
  DisposeTable(table);
}

TEST(Table, KeysCompareExactlyAndAreCopied) {
  ListStruct* table = NewTable();
  char key[] = "Key";
  ASSERT_TRUE(RegisterEntryInTable(key, &values[0], table));
  key[0] = 'X';  // the table holds its own copy
  EXPECT_EQ(LookUpEntryInTable("Key", table), &values[0]);
  EXPECT_EQ(LookUpEntryInTable("key", table), nullptr);
  EXPECT_EQ(LookUpEntryInTable("Xey", table), nullptr);
  EXPECT_EQ(LookUpEntryInTable("", table), nullptr);
  // A null key is a key of its own: it matches only itself.
  EXPECT_EQ(LookUpEntryInTable(nullptr, table), nullptr);
  // A null key and "" become two separate entries, each appended after "Key".
  ASSERT_TRUE(RegisterEntryInTable(nullptr, &values[1], table));
  ASSERT_TRUE(RegisterEntryInTable("", &values[2], table));
  EXPECT_EQ(LookUpEntryInTable(nullptr, table), &values[1]);
  EXPECT_EQ(LookUpEntryInTable("", table), &values[2]);
  EXPECT_EQ(GetEntryInTable(nullptr, table)->name, nullptr);
  EXPECT_EQ(Keys(table), std::vector<std::string>({"Key", "<null>", ""}));
  // Removing by the null key drops only the entry with a null name; the "" entry stays.
  RemoveEntryFromTable(nullptr, table);
  EXPECT_EQ(Keys(table), std::vector<std::string>({"Key", ""}));
  DisposeTable(table);
}

TEST(Table, RemoveKeepsDataAndOrder) {
  ListStruct* table = NewTable();
  // All three keys share one data pointer; registration does not check data for duplicates.
  for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(RegisterEntryInTable(k, &values[0], table));
  RemoveEntryFromTable("c", table);
  // Removing an absent key changes nothing.
  RemoveEntryFromTable("missing", table);
  EXPECT_EQ(Keys(table), std::vector<std::string>({"a", "b"}));
  ASSERT_TRUE(RegisterEntryInTable("d", &values[3], table));
  EXPECT_EQ(Keys(table), std::vector<std::string>({"a", "b", "d"}));
  // The appended "d" must be the tail, so removing the old last node "c" also moved lastNode.
  EXPECT_EQ(table->lastNode->element, GetEntryInTable("d", table));
  DisposeTable(table);
}

std::vector<int*> seen;
void See(void* data) { seen.push_back(static_cast<int*>(data)); }
// UpdateTable stores whatever pointer the function returns, so each entry's data moves one int
// further on.
void* Shift(void* data) { return static_cast<int*>(data) + 1; }

TEST(Table, TraverseUpdateAndPrint) {
  ListStruct* table = NewTable();
  ASSERT_TRUE(RegisterEntryInTable("x", &values[0], table));
  ASSERT_TRUE(RegisterEntryInTable("y", &values[2], table));
  seen.clear();
  TraverseTable(See, table);
  EXPECT_EQ(seen, std::vector<int*>({&values[0], &values[2]}));
  UpdateTable(Shift, table);
  EXPECT_EQ(LookUpEntryInTable("x", table), &values[1]);
  EXPECT_EQ(LookUpEntryInTable("y", table), &values[3]);

  testing::internal::CaptureStdout();
  PrintTable(table);
  char expected[64];
  // The expected text is built with the same %p format, so it matches however the platform prints
  // pointers; two pointer lines fit in 64 bytes.
  snprintf(expected, sizeof expected, "x=%p\ny=%p\n", static_cast<void*>(&values[1]),
           static_cast<void*>(&values[3]));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

  // ClearTable drops the nodes only; the entries stay with whoever holds them.
  TableEntryStruct* x = GetEntryInTable("x", table);
  TableEntryStruct* y = GetEntryInTable("y", table);
  // The test still holds x and y, so it disposes them itself before disposing the emptied table.
  ClearTable(table);
  EXPECT_EQ(TableSize(table), 0);
  EXPECT_STREQ(x->name, "x");
  DisposeTableEntry(x);
  DisposeTableEntry(y);
  DisposeTable(table);
}

TEST(StringTable, ValuesAreCopiedReplacedAndFreed) {
  ListStruct* table = NewStringTable();
  char value[] = "one";
  ASSERT_TRUE(RegisterStringInTable("k", value, table));
  // The value is copied at registration, so changing the caller's buffer afterwards leaves "one"
  // in the table.
  value[0] = 'X';
  EXPECT_STREQ(LookUpStringInTable("k", table), "one");
  ASSERT_TRUE(RegisterStringInTable("j", "two", table));
  // Re-registering "k" replaces its value but keeps its place before "j".
  ASSERT_TRUE(RegisterStringInTable("k", "three", table));
  EXPECT_EQ(Keys(table), std::vector<std::string>({"k", "j"}));
  EXPECT_STREQ(LookUpStringInTable("k", table), "three");
  EXPECT_EQ(LookUpStringInTable("K", table), nullptr);
  EXPECT_EQ(StringTableSize(table), 2);

  testing::internal::CaptureStdout();
  PrintStringTable(table);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "k=three\nj=two\n");

  RemoveStringFromTable("k", table);
  RemoveStringFromTable("absent", table);
  EXPECT_EQ(Keys(table), std::vector<std::string>({"j"}));
  ClearStringTable(table);
  EXPECT_EQ(StringTableSize(table), 0);
  // The table can be reused after ClearStringTable, and an empty value comes back as "", not null.
  ASSERT_TRUE(RegisterStringInTable("again", "", table));
  EXPECT_STREQ(LookUpStringInTable("again", table), "");
  DisposeStringTable(table);
}

TEST(TableDeathTest, PreconditionsAbort) {
  ListStruct* table = NewTable();
  // Each EXPECT_DEATH runs the call in a child process and matches its second argument against the
  // error output, so the table stays usable for DisposeTable.
  EXPECT_DEATH(TraverseTable(nullptr, table), "mapFunc");
  EXPECT_DEATH(UpdateTable(nullptr, table), "mapFunc");
  EXPECT_DEATH(DisposeTableEntry(nullptr), "entry");
  EXPECT_DEATH(DisposeStringTableEntry(nullptr), "entry");
  EXPECT_DEATH(LookUpEntryInTable("a", nullptr), "elementCount");
  DisposeTable(table);
}

}  // namespace
