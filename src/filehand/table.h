// Keyed tables: lists of TableEntryStruct records in insertion order.
//
// Keys are unique within a table and compared exactly (strcmp); a null key
// is allowed and matches only a null key. A table owns its entry records and
// their key copies, not the data.
#pragma once

#include "src/filehand/list.h"

struct TableEntryStruct {
  char* name;  // owned copy of the key
  void* data;  // not owned by the table
};

typedef void (*TableMapFunc)(void* data);
typedef void* (*TableUpdateFunc)(void* data);

ListStruct* NewTable();
// Replaces the data of an existing key (old data not freed) or appends a new
// entry with a copy of the key. False if memory runs out.
bool RegisterEntryInTable(const char* key, void* data, ListStruct* table);
// First entry with this key, or null.
TableEntryStruct* GetEntryInTable(const char* key, const ListStruct* table);
// Data of the entry with this key, or null.
void* LookUpEntryInTable(const char* key, const ListStruct* table);
// Removes the entry, freeing its record and key (not the data).
void RemoveEntryFromTable(const char* key, ListStruct* table);
// Frees the key copy and the record.
void DisposeTableEntry(TableEntryStruct* entry);
// Disposes all entries (not their data) and the list.
void DisposeTable(ListStruct* table);
// Removes all nodes; the entries themselves are not freed.
void ClearTable(ListStruct* table);
int TableSize(const ListStruct* table);
// Calls mapFunc(data) for every entry in order.
void TraverseTable(TableMapFunc mapFunc, ListStruct* table);
// Replaces every entry's data by mapFunc(data).
void UpdateTable(TableUpdateFunc mapFunc, ListStruct* table);
// Prints "key=pointer" per entry to standard output.
void PrintTable(const ListStruct* table);
