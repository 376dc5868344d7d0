// String tables: tables whose entry data are owned heap strings.
#pragma once

#include "src/filehand/table.h"

ListStruct* NewStringTable();
// Stores a copy of value under key. An existing key keeps its position and
// its old value is freed. False if memory runs out.
bool RegisterStringInTable(const char* key, const char* value, ListStruct* table);
// The stored value (owned by the table), or null.
const char* LookUpStringInTable(const char* key, const ListStruct* table);
// Removes the entry and frees key, value and record.
void RemoveStringFromTable(const char* key, ListStruct* table);
// Frees value, key and record.
void DisposeStringTableEntry(TableEntryStruct* entry);
// Disposes all entries and the list.
void DisposeStringTable(ListStruct* table);
// Disposes all entries; the empty list remains.
void ClearStringTable(ListStruct* table);
int StringTableSize(const ListStruct* table);
// Prints "key=value" per entry to standard output.
void PrintStringTable(const ListStruct* table);
