/*
 * Chooses the System V keys. Each environment variable, when it is set and accepted by
 * ParseIpcKey, replaces its fixed key.
 */
#include "shared_data/shm_keys.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

bool ParseIpcKey(const char* text, key_t* key) {
  if (text == nullptr) return false;
  int base = 10;
  const char* digits = text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  // strtoull would accept blanks and a sign; only digits are a key.
  const char first = digits[0];
  // Checks the first digit after any prefix, so "0x" alone, "-5" and " 7" are refused.
  const bool is_digit = (first >= '0' && first <= '9') ||
                        (base == 16 && ((first >= 'a' && first <= 'f') || (first >= 'A' && first <= 'F')));
  if (!is_digit) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits, &end, base);
  // Trailing characters, 0, and values past 32 bits such as 0x100000000 are refused.
  if (errno != 0 || *end != '\0' || value == 0 || value > UINT32_MAX) return false;
  *key = static_cast<key_t>(static_cast<uint32_t>(value));
  return true;
}

static key_t KeyFromEnv(const char* name, key_t fixed) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fixed;
  key_t key = fixed;
  if (!ParseIpcKey(text, &key)) {
    std::fprintf(stderr, "GetShmKeys: invalid %s \"%s\", using %d\n", name, text, static_cast<int>(fixed));
    return fixed;
  }
  return key;
}

tstShmKeys GetShmKeys() {
  return tstShmKeys{KeyFromEnv(SHM_KEY_ENV, SHM_KEY_ORB), KeyFromEnv(SEM_KEY_ENV, SEM_KEY_ORB)};
}
