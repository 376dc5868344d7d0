// In-memory ini files: structure, loading and writing.
#include "src/filehand/mini.h"

#include <cstdlib>
#include <cstring>

#include "platform/io.h"
#include "src/filehand/pchar.h"
#include "src/filehand/pcutils.h"
#include "src/filehand/precondition.h"
#include "src/filehand/replace_file.h"

namespace {

const char kUnnamedSection[] = "";

// Each node of an ini list holds a table entry named after the section, whose data is that
// section's string table.
ListStruct* SectionTable(const ListNodeStruct* node) {
  return static_cast<ListStruct*>(static_cast<TableEntryStruct*>(node->element)->data);
}

// Appends a new empty section; null if out of memory.
ListStruct* AddSection(ListStruct* ini, const char* name) {
  ListStruct* section = NewStringTable();
  if (section == nullptr) return nullptr;
  // When the name cannot be registered, the new table is freed so nothing is left unlinked.
  if (!RegisterEntryInTable(name, section, ini)) {
    DisposeStringTable(section);
    return nullptr;
  }
  return section;
}

ListStruct* FindOrAddSection(ListStruct* ini, const char* name) {
  // Looking up first merges a repeated section name into the section already there.
  ListStruct* section = static_cast<ListStruct*>(LookUpEntryInTable(name, ini));
  return section != nullptr ? section : AddSection(ini, name);
}

// Frees a section's string table and its entry record.
void DisposeSection(TableEntryStruct* entry) {
  if (entry->data != nullptr) DisposeStringTable(static_cast<ListStruct*>(entry->data));
  DisposeTableEntry(entry);
}

// A header line "[ name ]" (given without leading and trailing blanks).
bool IsHeader(const char* line) {
  size_t length = strlen(line);
  // length > 2 rejects a bare "[]", while "[ ]" passes and its name trims to the empty name of the
  // unnamed section.
  return length > 2 && line[0] == '[' && line[length - 1] == ']';
}

// The section name of a header line: the inner text trimmed, lower case.
char* HeaderName(const char* line) {
  // The text between the brackets, trimmed and lower-cased: "[ Net ]" gives "net".
  return DoLowerCase(DoTrim(Copy(line, 1, static_cast<int>(strlen(line) - 2))));
}

// Stores one "key=value" line into section.
bool StoreEntry(const char* line, ListStruct* section) {
  // The key is trimmed and lower-cased, while the value after '=' is not trimmed here, so spaces
  // after '=' stay in the value.
  char* key = DoLowerCase(DoTrim(LeftOf('=', line)));
  char* value = RightOf('=', line);
  bool ok = key != nullptr && value != nullptr && RegisterStringInTable(key, value, section);
  free(key);
  free(value);
  return ok;
}

bool WriteIni(FILE* stream, const void* ini) {
  return PrintIniFileToStream(stream, static_cast<const ListStruct*>(ini));
}

}  // namespace

// An ini file is a table of sections.
ListStruct* NewIniFile() { return NewTable(); }

ListStruct* NewIniFileFromDisk(const char* filename) {
  FH_REQUIRE(filename != nullptr);
  ListStruct* ini = NewIniFile();
  if (ini == nullptr) return nullptr;
  // A failed load leaves entries already stored in ini, so the whole file is disposed here.
  if (LoadIniFile(ini, filename) == nullptr) {
    DisposeIniFile(ini);
    return nullptr;
  }
  return ini;
}

ListStruct* CopyIniFile(const ListStruct* ini) {
  FH_REQUIRE_LIST(ini);
  ListStruct* copy = NewIniFile();
  if (copy == nullptr) return nullptr;
  for (const ListNodeStruct* node = ini->firstNode; node != nullptr; node = node->next) {
    const ListStruct* from = SectionTable(node);
    // Sections are copied in list order, the unnamed one included.
    ListStruct* to = AddSection(copy, static_cast<const TableEntryStruct*>(node->element)->name);
    bool ok = to != nullptr;
    // A section entry with null data copies as an empty section.
    for (const ListNodeStruct* entry = from != nullptr ? from->firstNode : nullptr; ok && entry != nullptr;
         entry = entry->next) {
      const TableEntryStruct* pair = static_cast<const TableEntryStruct*>(entry->element);
      ok = RegisterStringInTable(pair->name, static_cast<const char*>(pair->data), to);
    }
    if (!ok) {
      DisposeIniFile(copy);
      return nullptr;
    }
  }
  return copy;
}

ListStruct* LoadIniFile(ListStruct* ini, const char* filename) {
  FH_REQUIRE(ini != nullptr && filename != nullptr);
  // Lines before any header go to the unnamed section, created up front so it exists even when the
  // file has no such lines.
  ListStruct* current = FindOrAddSection(ini, kUnnamedSection);
  if (current == nullptr) return nullptr;
  FILE* file = plat::Fopen(filename, "r");
  if (file == nullptr) return nullptr;

  bool ok = true;
  char* line;
  while ((line = ReadString(file)) != nullptr) {
    // Line-end characters and leading blanks go before the line is classified, so an indented "#"
    // still reads as a comment.
    DoTrimEmbeddedChars("\n\r\f", line);
    DoTrimLeadingChars(" \t", line);
    // Lines shorter than two characters, comments, lines with no key before '=' and lines without
    // '=' are not entries; "a=" is the shortest entry.
    if (strlen(line) < 2 || line[0] == '#' || line[0] == '=' || strchr(line, '=') == nullptr) {
      // Section header, comment, blank line or stray text.
      DoTrimTrailingChars(" \t", line);
      if (IsHeader(line)) {
        char* name = HeaderName(line);
        ListStruct* section = name != nullptr ? FindOrAddSection(ini, name) : nullptr;
        if (section != nullptr) {
          current = section;
        } else {
          // After a failure no more entries are stored, but the loop still reads to the end so
          // each line is freed.
          ok = false;
        }
        free(name);
      }
    } else if (ok) {
      ok = StoreEntry(line, current);
    }
    free(line);
  }
  // A file that could be opened but not read (a folder, an I/O error) is
  // not a configuration without entries.
  if (ferror(file) != 0) ok = false;
  fclose(file);
  // On failure ini is not freed here; the caller keeps what was stored.
  return ok ? ini : nullptr;
}

bool SaveIniFile(const ListStruct* ini, const char* filename) {
  FH_REQUIRE(ini != nullptr && filename != nullptr && filename[0] != '\0');
  return ReplaceFile(filename, WriteIni, ini);
}

bool PrintIniFileToStream(FILE* stream, const ListStruct* ini) {
  FH_REQUIRE_LIST(ini);
  bool ok = true;
  // The unnamed section goes first and without a header, so loading the output puts those entries
  // back into the unnamed section; the loop below skips it.
  const ListStruct* unnamed = static_cast<const ListStruct*>(LookUpEntryInTable(kUnnamedSection, ini));
  if (unnamed != nullptr) ok = WriteEntries(stream, unnamed);
  for (const ListNodeStruct* node = ini->firstNode; node != nullptr; node = node->next) {
    const char* name = static_cast<const TableEntryStruct*>(node->element)->name;
    if (name == nullptr || name[0] == '\0') continue;
    if (fprintf(stream, "[%s]\n", name) < 0) ok = false;
    if (ok) ok = WriteEntries(stream, SectionTable(node));
  }
  return ok;
}

bool PrintIniFile(const ListStruct* ini) { return PrintIniFileToStream(stdout, ini); }

bool WriteEntries(FILE* stream, const ListStruct* table) {
  // A missing or empty section writes nothing, not even the blank line.
  if (table == nullptr || TableSize(table) == 0) return true;
  for (const ListNodeStruct* node = table->firstNode; node != nullptr; node = node->next) {
    const TableEntryStruct* entry = static_cast<const TableEntryStruct*>(node->element);
    const char* value = static_cast<const char*>(entry->data);
    if (fprintf(stream, "%s=%s\n", entry->name != nullptr ? entry->name : "",
                value != nullptr ? value : "") < 0) {
      return false;
    }
  }
  // Every written section ends with a blank line.
  return fputs("\n", stream) >= 0;
}

const char* QueryIniFile(const ListStruct* ini, const char* section, const char* key) {
  if (ini == nullptr || section == nullptr || key == nullptr) return nullptr;
  // Names are lower-cased to match how loading stores them; a failed allocation reads as not
  // found.
  char* lowerSection = LowerCase(section);
  char* lowerKey = LowerCase(key);
  const char* value = nullptr;
  if (lowerSection != nullptr && lowerKey != nullptr) {
    const ListStruct* table = static_cast<const ListStruct*>(LookUpEntryInTable(lowerSection, ini));
    if (table != nullptr) value = LookUpStringInTable(lowerKey, table);
  }
  free(lowerSection);
  free(lowerKey);
  return value;
}

bool UpdateIniFile(ListStruct* ini, const char* section, const char* key, const char* value) {
  FH_REQUIRE(ini != nullptr && section != nullptr && key != nullptr && value != nullptr);
  char* lowerSection = LowerCase(section);
  char* lowerKey = LowerCase(key);
  bool ok = false;
  if (lowerSection != nullptr && lowerKey != nullptr) {
    ListStruct* table = FindOrAddSection(ini, lowerSection);
    // The value is stored as given, its case kept.
    ok = table != nullptr && RegisterStringInTable(lowerKey, value, table);
  }
  free(lowerSection);
  free(lowerKey);
  return ok;
}

bool RemoveEntryFromIniFile(ListStruct* ini, const char* section, const char* key) {
  FH_REQUIRE(ini != nullptr && section != nullptr && key != nullptr);
  char* lowerSection = LowerCase(section);
  char* lowerKey = LowerCase(key);
  ListStruct* table = nullptr;
  if (lowerSection != nullptr && lowerKey != nullptr) {
    table = static_cast<ListStruct*>(LookUpEntryInTable(lowerSection, ini));
    if (table != nullptr) RemoveStringFromTable(lowerKey, table);
  }
  free(lowerSection);
  free(lowerKey);
  // True whenever the section exists, whether or not the key was in it.
  return table != nullptr;
}

void RemoveSectionFromIniFile(ListStruct* ini, const char* section) {
  FH_REQUIRE(ini != nullptr && section != nullptr);
  // The name is matched as given; loading and updates store section names in lower case.
  TableEntryStruct* entry = GetEntryInTable(section, ini);
  if (entry == nullptr) return;
  // The entry is unlinked from the list before its table and record are freed.
  RemoveElementFromList(entry, ini);
  DisposeSection(entry);
}

int IniFileEntryCount(const ListStruct* ini) {
  FH_REQUIRE_LIST(ini);
  int count = 0;
  for (const ListNodeStruct* node = ini->firstNode; node != nullptr; node = node->next) {
    // Sums the entries of every section, the unnamed one included.
    if (SectionTable(node) != nullptr) count += StringTableSize(SectionTable(node));
  }
  return count;
}

void ClearIniFile(ListStruct* ini) {
  FH_REQUIRE_LIST(ini);
  for (ListNodeStruct* node = ini->firstNode; node != nullptr; node = node->next) {
    // Each section's table and entry record are freed first, since the list nodes do not own them.
    DisposeSection(static_cast<TableEntryStruct*>(node->element));
  }
  ClearList(ini);
}

void DisposeIniFile(ListStruct* ini) {
  FH_REQUIRE(ini != nullptr);
  ClearIniFile(ini);
  // ClearIniFile has emptied the list, so DisposeList frees only the record.
  DisposeList(ini);
}
