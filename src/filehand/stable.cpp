// String tables: the values belong to the table.
#include "src/filehand/stable.h"

#include <cstdio>
#include <cstdlib>

#include "src/filehand/pchar.h"
#include "src/filehand/precondition.h"

ListStruct* NewStringTable() { return NewTable(); }

bool RegisterStringInTable(const char* key, const char* value, ListStruct* table) {
  FH_REQUIRE_LIST(table);
  // The value is copied before the lookup, so a failed copy leaves the table unchanged. A null
  // value copies to null and is stored as null; only a failed copy of a non-null value fails.
  char* copy = MallocPChar(value);
  if (value != nullptr && copy == nullptr) return false;
  TableEntryStruct* entry = GetEntryInTable(key, table);
  if (entry != nullptr) {
    // The old string is freed and the copy takes its place, so the entry keeps its key and
    // position.
    free(entry->data);
    entry->data = copy;
    return true;
  }
  if (!RegisterEntryInTable(key, copy, table)) {
    // The table did not take the copy, so it is freed here.
    free(copy);
    return false;
  }
  return true;
}

const char* LookUpStringInTable(const char* key, const ListStruct* table) {
  return static_cast<const char*>(LookUpEntryInTable(key, table));
}

void RemoveStringFromTable(const char* key, ListStruct* table) {
  TableEntryStruct* entry = GetEntryInTable(key, table);
  if (entry == nullptr) return;
  // The entry is unlinked from the list before its memory is freed.
  RemoveElementFromList(entry, table);
  DisposeStringTableEntry(entry);
}

void DisposeStringTableEntry(TableEntryStruct* entry) {
  FH_REQUIRE(entry != nullptr);
  free(entry->data);
  DisposeTableEntry(entry);
}

void DisposeStringTable(ListStruct* table) {
  ClearStringTable(table);
  DisposeList(table);
}

void ClearStringTable(ListStruct* table) {
  FH_REQUIRE_LIST(table);
  for (ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    // Each entry's value, key and record are freed first; ClearList then drops the list nodes.
    DisposeStringTableEntry(static_cast<TableEntryStruct*>(node->element));
  }
  ClearList(table);
}

int StringTableSize(const ListStruct* table) { return TableSize(table); }

void PrintStringTable(const ListStruct* table) {
  FH_REQUIRE_LIST(table);
  for (const ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    const TableEntryStruct* entry = static_cast<const TableEntryStruct*>(node->element);
    const char* value = static_cast<const char*>(entry->data);
    printf("%s=%s\n", entry->name != nullptr ? entry->name : "(null)",
           value != nullptr ? value : "(null)");
    fflush(stdout);
  }
}
