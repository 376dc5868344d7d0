/*
 * Turns the text values of a variable list into the numbers the status query stores.
 * ParseThousandths scales a decimal text by 1000 as whole digit strings with a decimal exponent,
 * so no floating point is involved. ParseUnsigned picks the base from the prefix and hands the
 * digits to ParseDigits, which adds them up in 64 bits and checks against the 32-bit limit.
 * ParseAddress relies on inet_aton. The functions share no state.
 */
#include "src/ntpq/ntp_values.h"

#include <arpa/inet.h>

#include <algorithm>
#include <limits>

namespace ntpq {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of a base; false on another character, an empty text or overflow.
bool ParseDigits(const std::string& text, size_t from, uint32_t base, uint32_t* value) {
  // An empty digit run fails, so "0x" alone, which starts at index 2 of a two-character text, is
  // rejected.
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
    // The base check rejects digits the base does not allow, such as '8' in the octal "08" or 'a'
    // in a decimal text.
    if (digit >= base) return false;
    sum = sum * base + digit;
    // The sum is checked after each digit in 64 bits, so it cannot wrap before the test;
    // "4294967296" fails on its last digit.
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
  // The number is digits x 10^exponent; leading zeros do not count.
  std::string digits;
  int64_t exponent = 0;
  bool any = false;
  for (; at < text.size() && IsDigit(text[at]); ++at, any = true) {
    // Leading zeros are skipped so that digits holds only significant figures, while zeros after
    // the point still lower the exponent. For "0.0123" this gives digits "123" and exponent -4.
    if (!digits.empty() || text[at] != '0') digits.push_back(text[at]);
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at, any = true) {
      if (!digits.empty() || text[at] != '0') digits.push_back(text[at]);
      --exponent;
    }
  }
  // At least one digit is needed before or after the point, so "-" or "." alone fails.
  if (!any) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool down = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) down = text[at++] == '-';
    int64_t power = 0;
    size_t first = at;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      // The exponent is capped at 100000 so that a long run of digits cannot overflow power.
      power = std::min<int64_t>(power * 10 + (text[at] - '0'), 100000);
    }
    // An 'e' with no digits after it, as in "1e", fails.
    if (at == first) return false;
    exponent += down ? -power : power;
  }
  if (at != text.size()) return false;
  // Thousandths: three places more; the places below one are cut off.
  exponent += 3;
  // Places below one are dropped from the right. "0.0123" reaches here with exponent -1 and keeps
  // "12", which gives 12. For "6e-05" the exponent is -2, nothing is kept, and the result is 0.
  if (exponent < 0) {
    const int64_t drop = -exponent;
    const size_t keep = static_cast<int64_t>(digits.size()) > drop ? digits.size() - static_cast<size_t>(drop) : 0;
    digits.resize(keep);
    exponent = 0;
  }
  // More than ten digits exceed the int32_t range anyway.
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  int64_t magnitude = 0;
  // With at most ten integer places the value stays below 10^10 and fits in int64_t; more places
  // saturate. Empty digits, as in "0e99999", stay 0 and skip the loop below.
  if (!digits.empty() && static_cast<int64_t>(digits.size()) + exponent > 10) {
    magnitude = kLimit;
  } else {
    for (char c : digits) magnitude = magnitude * 10 + (c - '0');
    for (int64_t i = 0; i < exponent && magnitude != 0; ++i) magnitude *= 10;
  }
  // A negative magnitude of 2^31 or more maps to INT32_MIN, which covers "-2147483.648" exactly;
  // positive values clamp to INT32_MAX.
  if (negative) {
    *value = magnitude >= kLimit ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(-magnitude);
  } else {
    *value = static_cast<int32_t>(std::min<int64_t>(magnitude, kLimit - 1));
  }
  return true;
}

bool ParseUnsigned(const std::string& text, uint32_t* value) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseDigits(text, 2, 16, value);
  }
  // A lone "0" takes the octal branch and parses as 0.
  if (!text.empty() && text[0] == '0') return ParseDigits(text, 0, 8, value);
  return ParseDigits(text, 0, 10, value);
}

uint32_t ParseAddress(const std::string& text) {
  in_addr address{};
  // c_str() would end the text at an embedded NUL, so inet_aton would see only the part before it.
  // Such text is rejected here instead.
  if (text.find('\0') != std::string::npos) return 0xFFFFFFFFu;
  if (::inet_aton(text.c_str(), &address) == 0) return 0xFFFFFFFFu;
  // s_addr is already in network byte order; no conversion is done.
  return address.s_addr;
}

}  // namespace ntpq
