// In-memory ini files.
//
// An ini file is a table of sections: the entry key is the section name
// (lower case), the data a string table of the section's keys (lower case)
// and values (verbatim). Entries that stand before the first section header
// belong to the unnamed section "". The ini file owns everything below it.
#pragma once

#include <cstdio>

#include "src/filehand/stable.h"

// New ini file without sections.
ListStruct* NewIniFile();
// New ini file loaded from the device path filename; null (nothing left
// allocated) if loading fails, in particular when the file cannot be opened.
ListStruct* NewIniFileFromDisk(const char* filename);
// A new ini file with the same sections, keys and values in the same order;
// null (nothing left allocated) if memory runs out.
ListStruct* CopyIniFile(const ListStruct* ini);
// Adds the sections and entries of the file to ini. Returns ini, or null on
// failure (file not readable, out of memory).
ListStruct* LoadIniFile(ListStruct* ini, const char* filename);
// Writes ini to the device path filename. The file is replaced as a whole:
// after a crash at any moment it holds either the old or the new content.
// False if the file cannot be written.
bool SaveIniFile(const ListStruct* ini, const char* filename);
// The file format: unnamed section first, then "[name]" and the entries of
// every further section in creation order. False if a write failed.
bool PrintIniFileToStream(FILE* stream, const ListStruct* ini);
bool PrintIniFile(const ListStruct* ini);
// "key=value" lines of one section and an empty line; nothing if empty.
bool WriteEntries(FILE* stream, const ListStruct* table);

// Stored value of key in section (both case-insensitive), or null. The
// pointer stays valid until that entry is changed or removed.
const char* QueryIniFile(const ListStruct* ini, const char* section, const char* key);
// Stores a copy of value, creating the section if needed.
bool UpdateIniFile(ListStruct* ini, const char* section, const char* key, const char* value);
// Removes the entry if present; false only when the section does not exist.
bool RemoveEntryFromIniFile(ListStruct* ini, const char* section, const char* key);
// Removes the section whose stored name is exactly section (pass it in lower
// case) with all its entries.
void RemoveSectionFromIniFile(ListStruct* ini, const char* section);
// Number of entries of all sections together.
int IniFileEntryCount(const ListStruct* ini);
// Removes every section; the ini file stays usable and empty.
void ClearIniFile(ListStruct* ini);
void DisposeIniFile(ListStruct* ini);
