// Texts shown for a version record. The text fields of a record need not be
// terminated when they are full, so every field is printed bounded by its size.
#include <cstdio>

#include "daemon/core/krversion.h"
#include "src/proddata/field_text.h"

void FormatKRVersionText(const tstKRVersion* record, char* text, size_t size) {
  if (text == nullptr || size == 0) return;
  if (record == nullptr) {
    std::snprintf(text, size, "no info");
    return;
  }
  // The precisions never exceed the field sizes (12, 10 and 12 bytes).
  std::snprintf(text, size, "V%-*.*s SWNbr %-*.*s Date %-*.*s", 12, 12, record->szVersion, 9, 9,
                record->szSWNbr, 10, 10, record->szDate);
}

void PrintKRVersionBanner(FILE* out, const tstKRVersion* record) {
  if (out == nullptr || record == nullptr) return;
  const FieldText<sizeof(record->szSWNbr)> swnbr(record->szSWNbr);
  const FieldText<sizeof(record->szVersion)> version(record->szVersion);
  const FieldText<sizeof(record->szDate)> date(record->szDate);
  std::fprintf(out, "     Software-No.: %s\n", swnbr.text);
  std::fprintf(out, "         Version : %s\n", version.text);
  std::fprintf(out, "            Date : %s\n", date.text);
}
