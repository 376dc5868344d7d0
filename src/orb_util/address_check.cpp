// Address texts: IPv4 and IPv6 checks, address family, IPv6 prefix length.
#include "src/orb_util/address_check.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "src/orblog/orb_log.h"

namespace {

constexpr int kIPv6Groups = 8;
constexpr unsigned kMaxGroupValue = 0xFFFF;
constexpr int kMaxPrefix = 128;

// Gives 0..15 for a hexadecimal digit of either case and -1 for any other character; callers treat
// a negative result as "not a digit".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Logs the reason as an INFO line and returns 0, so each refusal in the IPv6 check is a single
// return.
int RefuseIPv6(const char* why) {
  PrintLogMsg(LOG_TYPE_INFO, why);
  return 0;
}

// The prefix after '/': decimal digits only, at most 128. 1 or 0 (logged).
int ParsePrefix(const char* digits, int* value) {
  if (*digits == '\0') return RefuseIPv6("wrong char prefix");
  int number = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return RefuseIPv6("wrong char prefix");
    number = number * 10 + (*p - '0');
    // The test runs after every digit, so a long digit string is refused before the number can
    // grow large: "1290" stops at 129.
    if (number > kMaxPrefix) return RefuseIPv6("invalid value");
  }
  *value = number;
  return 1;
}

}  // namespace

int CheckIPV4AdrType(char* text) {
  if (text == nullptr) return 0;
  unsigned octets[4] = {0, 0, 0, 0};
  int count = 0;
  int digits = 0;
  // Walks up to and including the NUL. Each digit grows the current octet and each dot closes it;
  // the NUL ends the text only after the fourth octet has digits. For example, "1.2.3" ends at the
  // NUL with count 2 and is refused.
  for (const char* p = text;; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      octets[count] = octets[count] * 10 + static_cast<unsigned>(*p - '0');
      // Leading zeros do not count against the limit, so "0255" is taken as 255.
      if (octets[count] > 255) return 0;
      ++digits;
      continue;
    }
    if (digits == 0) return 0;  // empty number, or a character that is none
    if (*p == '.' && count < 3) {
      ++count;
      digits = 0;
      continue;
    }
    if (*p != '\0' || count != 3) return 0;
    break;
  }
  std::sprintf(text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
  return 1;
}

int CheckIPV6AdrType(char* text, int prefix_required, int* prefix) {
  if (text == nullptr) return RefuseIPv6("wrong char");
  int groups = 0;        // groups ended so far
  int digits = 0;        // digits of the current group
  unsigned value = 0;    // value of the current group
  bool compressed = false;
  const char* p = text;
  // A leading "::" is taken as the compression at once; a single leading ':' cannot start a group
  // and is refused.
  if (p[0] == ':' && p[1] == ':') {
    compressed = true;
    p += 2;
  } else if (p[0] == ':') {
    return RefuseIPv6("wrong char");
  }
  bool single_colon_last = false;  // the text so far ends in one ':'
  // Stops at the NUL or at '/', so afterwards p shows whether a prefix follows. A ':' after digits
  // ends a group, and a ':' with no digits before it is the second colon of "::".
  for (; *p != '\0' && *p != '/'; ++p) {
    const int hex = HexValue(*p);
    if (hex >= 0) {
      value = value * 16 + static_cast<unsigned>(hex);
      if (++digits > 4 || value > kMaxGroupValue) return RefuseIPv6("invalid value");
      single_colon_last = false;
      continue;
    }
    if (*p != ':') return RefuseIPv6("wrong char");
    if (digits == 0) {
      // A ':' right after a ':' that ended a group: "::".
      if (compressed) return RefuseIPv6("twice ::");
      compressed = true;
      single_colon_last = false;
      continue;
    }
    if (++groups > kIPv6Groups) return RefuseIPv6("too much values");
    digits = 0;
    value = 0;
    single_colon_last = true;
  }
  if (single_colon_last) return RefuseIPv6("wrong char");  // "1:2:...:7:"
  // The last group has no ':' after it, so it is counted here; for "1::2" this gives groups 2 with
  // compressed set.
  if (digits > 0) ++groups;
  // "::" stands for at least one zero group.
  if (groups + (compressed ? 1 : 0) > kIPv6Groups) return RefuseIPv6("too much values");
  // Without "::" exactly eight groups are needed, and with it at most seven: "1:2:3:4:5:6:7::"
  // passes, while "1:2:3:4:5:6:7:8::" fails as too many.
  if (!compressed && groups < kIPv6Groups) return RefuseIPv6("too few values");

  if (*p == '/') {
    int number = 0;
    if (!ParsePrefix(p + 1, &number)) return 0;
    if (prefix != nullptr) *prefix = number;
    // The text is cut only after the prefix is accepted, so a refused text keeps its '/' part.
    text[p - text] = '\0';
  } else if (prefix_required) {
    return RefuseIPv6("no prefix");
  }
  return 1;
}

// Only the first getaddrinfo result is used; a resolver error or any family other than IPv4 or
// IPv6 gives -1.
int getaddrfamily(const char* host, int numeric_only) {
  if (host == nullptr) return -1;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = numeric_only ? AI_NUMERICHOST : 0;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return -1;
  const int family = result->ai_family;
  freeaddrinfo(result);
  return family == AF_INET || family == AF_INET6 ? family : -1;
}

int CalcPrefix(char* mask) {
  if (mask == nullptr) return 0;
  int bits = 0;
  // Adds the set bits of every non-zero hexadecimal digit and overwrites each character with a
  // space along the way; ':' and other non-digits add nothing. For example, "ffff:ff00::" gives 16
  // + 8 = 24.
  for (char* p = mask; *p != '\0'; ++p) {
    const int hex = HexValue(*p);
    if (hex > 0) bits += __builtin_popcount(static_cast<unsigned>(hex));
    *p = ' ';
  }
  // The text is left empty after the count, which is why callers pass a scratch copy.
  mask[0] = '\0';
  return bits;
}

bool IsZeroIPv6Text(const char* text) {
  if (text == nullptr || text[0] == '\0') return true;
  // Only the first 15 or 4 characters are compared, so the text is matched by its beginning alone.
  return std::strncmp(text, "0:0:0:0:0:0:0:0", 15) == 0 || std::strncmp(text, "0::0", 4) == 0;
}
