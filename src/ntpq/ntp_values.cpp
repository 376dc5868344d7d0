#include "src/ntpq/ntp_values.h"

#include <arpa/inet.h>

#include <limits>

namespace ntpq {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of a base; false on another character, an empty text or overflow.
bool ParseDigits(const std::string& text, size_t from, uint32_t base, uint32_t* value) {
  if (from >= text.size()) return false;
  uint64_t sum = 0;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    uint32_t digit;
    if (IsDigit(c)) {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    sum = sum * base + digit;
    if (sum > std::numeric_limits<uint32_t>::max()) return false;
  }
  *value = static_cast<uint32_t>(sum);
  return true;
}

}  // namespace

bool ParseThousandths(const std::string& text, int32_t* value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // The magnitude is held below 2^31 x 1000 + 1000 while it is built, far
  // inside 64 bits; beyond the int32_t range it is only clamped.
  constexpr int64_t kCap = (static_cast<int64_t>(1) << 31) * 1000;
  int64_t whole = 0;
  size_t digits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
    whole = whole * 10 + (text[at] - '0');
    if (whole > kCap) whole = kCap;
  }
  int64_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int64_t scale = 100;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
      fraction += (text[at] - '0') * scale;
      scale /= 10;
    }
  }
  if (digits == 0 || at != text.size()) return false;
  int64_t magnitude = whole * 1000 + fraction;
  int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<int32_t>::max()) signed_value = std::numeric_limits<int32_t>::max();
  if (signed_value < std::numeric_limits<int32_t>::min()) signed_value = std::numeric_limits<int32_t>::min();
  *value = static_cast<int32_t>(signed_value);
  return true;
}

bool ParseUnsigned(const std::string& text, uint32_t* value) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseDigits(text, 2, 16, value);
  }
  if (!text.empty() && text[0] == '0') return ParseDigits(text, 0, 8, value);
  return ParseDigits(text, 0, 10, value);
}

uint32_t ParseAddress(const std::string& text) {
  in_addr address{};
  if (text.find('\0') != std::string::npos) return 0xFFFFFFFFu;
  if (::inet_aton(text.c_str(), &address) == 0) return 0xFFFFFFFFu;
  return address.s_addr;
}

}  // namespace ntpq
