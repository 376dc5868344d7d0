// Keyed tables on top of the lists.
#include "src/filehand/table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/filehand/pchar.h"
#include "src/filehand/precondition.h"

namespace {

bool SameKey(const char* a, const char* b) {
  // A null key matches only an entry whose name is null, so a table can hold one entry with a null
  // key.
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

TableEntryStruct* EntryOf(const ListNodeStruct* node) {
  return static_cast<TableEntryStruct*>(node->element);
}

}  // namespace

ListStruct* NewTable() { return NewList(); }

bool RegisterEntryInTable(const char* key, void* data, ListStruct* table) {
  FH_REQUIRE_LIST(table);
  TableEntryStruct* entry = GetEntryInTable(key, table);
  if (entry != nullptr) {
    // The data is replaced without freeing the old data. A plain table does not own its data; the
    // string table frees its old value itself.
    entry->data = data;
    return true;
  }
  entry = static_cast<TableEntryStruct*>(malloc(sizeof(TableEntryStruct)));
  if (entry == nullptr) return false;
  entry->name = MallocPChar(key);
  entry->data = data;
  // If the key copy fails for a non-null key, or the list add fails, only the new record and its
  // name are freed. The data stays with the caller.
  if ((key != nullptr && entry->name == nullptr) || !AddElementToList(entry, table)) {
    DisposeTableEntry(entry);
    return false;
  }
  return true;
}

TableEntryStruct* GetEntryInTable(const char* key, const ListStruct* table) {
  FH_REQUIRE_LIST(table);
  // The scan is linear and in insertion order, and the first match wins, so the cost grows with
  // the table size.
  for (const ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    if (SameKey(EntryOf(node)->name, key)) return EntryOf(node);
  }
  return nullptr;
}

void* LookUpEntryInTable(const char* key, const ListStruct* table) {
  TableEntryStruct* entry = GetEntryInTable(key, table);
  return entry == nullptr ? nullptr : entry->data;
}

void RemoveEntryFromTable(const char* key, ListStruct* table) {
  TableEntryStruct* entry = GetEntryInTable(key, table);
  if (entry == nullptr) return;
  RemoveElementFromList(entry, table);
  DisposeTableEntry(entry);
}

void DisposeTableEntry(TableEntryStruct* entry) {
  FH_REQUIRE(entry != nullptr);
  // Only the key and the record are freed, never the data.
  free(entry->name);
  free(entry);
}

void DisposeTable(ListStruct* table) {
  FH_REQUIRE_LIST(table);
  // The records are freed before the list. The data they point to stays with its owner.
  for (ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    DisposeTableEntry(EntryOf(node));
  }
  DisposeList(table);
}

void ClearTable(ListStruct* table) { ClearList(table); }

int TableSize(const ListStruct* table) { return ListSize(table); }

void TraverseTable(TableMapFunc mapFunc, ListStruct* table) {
  FH_REQUIRE_LIST(table);
  FH_REQUIRE(mapFunc != nullptr);
  for (ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    mapFunc(EntryOf(node)->data);
  }
}

void UpdateTable(TableUpdateFunc mapFunc, ListStruct* table) {
  FH_REQUIRE_LIST(table);
  FH_REQUIRE(mapFunc != nullptr);
  for (ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    // Each data pointer is overwritten with mapFunc's result, so mapFunc must free the old data
    // itself if it returns a different pointer.
    EntryOf(node)->data = mapFunc(EntryOf(node)->data);
  }
}

void PrintTable(const ListStruct* table) {
  FH_REQUIRE_LIST(table);
  for (const ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    const TableEntryStruct* entry = EntryOf(node);
    // The data is printed as a pointer because the table does not know its type.
    printf("%s=%p\n", entry->name != nullptr ? entry->name : "(null)", entry->data);
    fflush(stdout);
  }
}
