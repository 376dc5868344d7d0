// Lines of the route tables and the resolver file.
#include "src/orb_util/network_tables.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// 32 hexadecimal digits -> 16 bytes.
bool ParseHexAddress(const char* hex, uint8_t* bytes) {
  // A field of any other length is refused before any byte is read. Each pass reads two digits, so
  // "fe80..." gives bytes[0] = 0xfe and bytes[1] = 0x80.
  if (std::strlen(hex) != 32) return false;
  for (int i = 0; i < 16; ++i) {
    unsigned value = 0;
    if (std::sscanf(hex + 2 * i, "%2x", &value) != 1) return false;
    bytes[i] = static_cast<uint8_t>(value);
  }
  return true;
}

// The first word after `keyword` and blanks, when the line starts with it.
bool KeywordValue(const char* line, const char* keyword, char* value, size_t size) {
  const size_t length = std::strlen(keyword);
  // The keyword must be followed by a blank, so "nameservers x" does not match "nameserver".
  if (std::strncmp(line, keyword, length) != 0 || (line[length] != ' ' && line[length] != '\t')) {
    return false;
  }
  const char* start = line + length;
  while (*start == ' ' || *start == '\t') ++start;
  const size_t word = std::strcspn(start, " \t\r\n");
  // A keyword followed only by blanks yields nothing and leaves value unchanged.
  if (word == 0) return false;
  // Copies just the first word, cut to size-1 characters; "search a.com b.com" gives "a.com".
  std::snprintf(value, size, "%.*s", static_cast<int>(word), start);
  return true;
}

}  // namespace

// The header line of "/proc/net/route" fails the %x conversions, so only data lines get past the
// sscanf; "%16s" writes at most 16 characters and a terminator, which the IFNAMSIZ+1 array holds.
bool ParseDefaultRoute(const char* line, const char* interface_name, char* gateway, size_t size) {
  char name[IFNAMSIZ + 1] = {};
  unsigned destination = 0;
  unsigned next_hop = 0;
  if (std::sscanf(line, "%16s %x %x", name, &destination, &next_hop) != 3) return false;
  // Only destination 0 counts as the default route; the mask column is not read.
  if (std::strcmp(name, interface_name) != 0 || destination != 0) return false;
  // The kernel prints the address as the number in memory: bytes in order.
  in_addr address;
  address.s_addr = static_cast<uint32_t>(next_hop);
  char text[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return false;
  std::snprintf(gateway, size, "%s", text);
  return true;
}

bool ParseDefaultIPv6Route(const char* line, const char* interface_name, char* gateway,
                           size_t size) {
  char destination[33] = {};
  char source[33] = {};
  char next_hop[33] = {};
  char name[IFNAMSIZ + 1] = {};
  unsigned destination_length = 0;
  unsigned source_length = 0;
  unsigned metric = 0;
  unsigned references = 0;
  unsigned use = 0;
  unsigned flags = 0;
  // The columns are destination, its prefix length, source, its prefix length, next hop, metric,
  // reference count, use count, flags and device; a line with fewer than ten fields is refused.
  if (std::sscanf(line, "%32s %x %32s %x %32s %x %x %x %x %16s", destination, &destination_length,
                  source, &source_length, next_hop, &metric, &references, &use, &flags,
                  name) != 10) {
    return false;
  }
  uint8_t bytes[16];
  // Default means prefix length 0 and a destination of 32 zero digits; the next hop must be
  // exactly 32 hex digits.
  if (std::strcmp(name, interface_name) != 0 || destination_length != 0 ||
      std::strspn(destination, "0") != 32 || (flags & RTF_REJECT) != 0 ||
      !ParseHexAddress(next_hop, bytes)) {
    return false;
  }
  char text[INET6_ADDRSTRLEN];
  // inet_ntop writes the compressed form, so fe80 followed by zeros and a final 1 becomes
  // "fe80::1".
  if (inet_ntop(AF_INET6, bytes, text, sizeof text) == nullptr) return false;
  std::snprintf(gateway, size, "%s", text);
  return true;
}

void ParseResolvLine(const char* line, char* dns, char* domain, size_t size) {
  // A nameserver line fills only dns; other lines are tried as search lines. A later matching line
  // overwrites an earlier value, so of several nameserver lines the last one passed stays.
  if (KeywordValue(line, "nameserver", dns, size)) return;
  KeywordValue(line, "search", domain, size);
}
