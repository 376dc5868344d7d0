// Look-ups in the language table.
//
// The table is replaced by the configuration thread when the language
// changes and disposed at shutdown while other threads may still look texts
// up, so look-ups share a reader lock and replacing takes it exclusively.
#include "daemon/core/language_table.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "daemon/core/feature_set.h"
#include "src/filehand/mini.h"

std::atomic<ListStruct*> pLanguageTable{nullptr};

namespace {

constexpr const char* kNoEntry = "No menu entry available";
// Shorter buffers are left empty rather than given a cut fall-back text.
constexpr size_t kNoEntryMinLength = 23;

constexpr const char* kORBLanguageStem = "/orbapp/bin/Language";
constexpr const char* kLYRLanguageStem = "/orbapp/bin/LYRLanguage";

std::shared_mutex& TableLock() {
  static std::shared_mutex lock;
  return lock;
}

// Puts `table` in place and disposes the previous one.
void ReplaceTable(ListStruct* table) {
  std::unique_lock<std::shared_mutex> guard(TableLock());
  ListStruct* old = pLanguageTable.exchange(table, std::memory_order_acq_rel);
  if (old != nullptr) DisposeIniFile(old);
}

}  // namespace

bool InitMenuTables(int language) {
  char path[64];
  std::snprintf(path, sizeof(path), "%s%i.res", IsORBVariant() ? kORBLanguageStem : kLYRLanguageStem,
                language);
  ListStruct* table = NewIniFileFromDisk(path);
  if (table == nullptr) {
    std::printf("InitMenuTables 2: no Language file Nbr %d\n", language);
    return false;
  }
  ReplaceTable(table);
  return true;
}

void ClearMenuTables() { ReplaceTable(nullptr); }

void GetMenuString(const char* section, const char* key, char* buffer, size_t length) {
  if (buffer == nullptr) return;
  std::shared_lock<std::shared_mutex> guard(TableLock());
  const ListStruct* table = pLanguageTable.load(std::memory_order_acquire);
  const char* text = table != nullptr ? QueryIniFile(table, section, key) : nullptr;
  if (text == nullptr) text = length >= kNoEntryMinLength ? kNoEntry : "";
  const size_t len = strnlen(text, length);
  std::memcpy(buffer, text, len);
  buffer[len] = '\0';
}

void GetAlarmName(int n, char* buffer) {
  char key[16];
  std::snprintf(key, sizeof(key), "Bit%i", n);
  GetMenuString("ALARMTEXT", key, buffer, ALARM_NAME_LEN);
}
