// The restrict lines of an interface's own networks in the generated NTP
// configuration.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "daemon/time/ntp_config.h"

namespace {

constexpr unsigned kMaxIPv6Prefix = 127;
constexpr unsigned kBitsPerDigit = 4;
constexpr unsigned kDigitsPerGroup = 4;
constexpr size_t kIPv6TextLen = 64;

// The four octets of an IPv4 text; 0.0.0.0 when it is not one.
void Octets(const char* text, uint8_t (&octets)[4]) {
  std::memset(octets, 0, sizeof octets);
  in_addr address{};
  if (text != nullptr && inet_pton(AF_INET, text, &address) == 1) std::memcpy(octets, &address, sizeof octets);
}

// "address/prefix" with a prefix of at most 127: the address text and prefix.
bool IPv6Network(const char* text, char (&address)[kIPv6TextLen], unsigned* prefix) {
  if (text == nullptr) return false;
  return std::sscanf(text, "%63[^/]/%u", address, prefix) == 2 && *prefix <= kMaxIPv6Prefix;
}

}  // namespace

std::string NTPRestrictLinesIPv4(const char* address, const char* mask) {
  uint8_t a[4];
  uint8_t m[4];
  Octets(address, a);
  Octets(mask, m);
  char line[NTP_CONF_LINE_LEN];
  std::snprintf(line, sizeof line, "restrict %u.%u.%u.%u mask %s\n", static_cast<unsigned>(a[0] & m[0]),
                static_cast<unsigned>(a[1] & m[1]), static_cast<unsigned>(a[2] & m[2]),
                static_cast<unsigned>(a[3] & m[3]), mask != nullptr ? mask : "");
  return line;
}

// The mask has an "F" for each complete group of four prefix bits, the
// groups of four digits separated by ":"; the address is cut to the same
// length, so both end where the "::" of the line takes over. A shortened
// address is cut as it is written.
std::string NTPRestrictLineIPv6(const char* first, const char* second) {
  char address[kIPv6TextLen] = {};
  unsigned prefix = 0;
  if (!IPv6Network(first, address, &prefix) && !IPv6Network(second, address, &prefix)) return std::string();
  std::string mask;
  const unsigned digits = prefix / kBitsPerDigit;
  for (unsigned i = 0; i < digits; ++i) {
    if (i != 0 && i % kDigitsPerGroup == 0) mask += ':';
    mask += 'F';
  }
  if (mask.size() < std::strlen(address)) address[mask.size()] = '\0';
  return "restrict " + std::string(address) + ":: mask " + mask + "::\n";
}
