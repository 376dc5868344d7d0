// Look-ups in the language table.
#include "daemon/core/language_table.h"

#include <cstring>

#include "src/filehand/mini.h"

std::atomic<ListStruct*> pLanguageTable{nullptr};

namespace {

constexpr const char* kNoEntry = "No menu entry available";
// Shorter buffers are left empty rather than given a cut fall-back text.
constexpr size_t kNoEntryMinLength = 23;

}  // namespace

void GetMenuString(const char* section, const char* key, char* buffer, size_t length) {
  if (buffer == nullptr) return;
  const ListStruct* table = pLanguageTable.load(std::memory_order_acquire);
  const char* text = table != nullptr ? QueryIniFile(table, section, key) : nullptr;
  if (text == nullptr) text = length >= kNoEntryMinLength ? kNoEntry : "";
  const size_t len = strnlen(text, length);
  std::memcpy(buffer, text, len);
  buffer[len] = '\0';
}
