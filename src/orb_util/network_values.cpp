// Checking the network settings before they are written.
#include "src/orb_util/network_values.h"

#include <cstdio>
#include <cstring>

#include "src/orb_util/address_check.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr const char* kZeroIPv4 = "0.0.0.0";
constexpr uint8_t kDefaultPrefix = 64;
constexpr uint8_t kMaxPrefix = 128;

// Terminates a fixed text field within its size.
template <size_t N>
void Terminate(char (&field)[N]) {
  // Forces a terminator into the last byte, so string functions on the field stop inside it even
  // when the bytes that arrived had none.
  field[N - 1] = '\0';
}

template <size_t N>
void SetText(char (&field)[N], const char* text) {
  // snprintf cuts the text to N-1 characters and always terminates it.
  std::snprintf(field, N, "%s", text);
}

// A negative interface marks a setting that belongs to no interface, such as host name or domain.
void Refused(const char* what, int interface) {
  if (interface < 0) {
    PrintLogMsgF(LOG_TYPE_ERROR, "ResetNetwork: %s refused", what);
  } else {
    PrintLogMsgF(LOG_TYPE_ERROR, "ResetNetwork: eth%d %s refused", interface, what);
  }
}

template <size_t N>
void CheckWord(char (&field)[N], const char* what) {
  Terminate(field);
  // The empty text passes, so an empty host name or domain is kept as it is.
  if (IsSingleWord(field)) return;
  Refused(what, -1);
  field[0] = '\0';
}

// An IPv4 address (normalised); `fallback` when it is none. An empty text
// is allowed when `fallback` is the empty text.
template <size_t N>
void CheckIPv4(char (&field)[N], const char* what, int interface, const char* fallback) {
  Terminate(field);
  // Only the DNS server has "" as fallback, so an empty DNS server means none; an empty address,
  // mask or gateway goes on to the address check.
  if (field[0] == '\0' && fallback[0] == '\0') return;
  if (CheckIPV4AdrType(field) == 1) return;
  Refused(what, interface);
  SetText(field, fallback);
}

// An IPv6 address without prefix, or "" for none.
template <size_t N>
void CheckIPv6(char (&field)[N], const char* what, int interface) {
  Terminate(field);
  if (field[0] == '\0') return;
  int prefix = 0;
  // The word check comes first, so a text with blanks or control characters is refused before the
  // address check sees it.
  if (IsSingleWord(field) && CheckIPV6AdrType(field, 0, &prefix) == 1) return;
  Refused(what, interface);
  field[0] = '\0';
}

void CheckPrefix(uint8_t* prefix, const char* what, int interface) {
  // The prefix is a byte, so 0..128 are kept and 129..255 become 64.
  if (*prefix <= kMaxPrefix) return;
  Refused(what, interface);
  *prefix = kDefaultPrefix;
}

// The order of the checks decides only the order of the ERROR lines.
void CheckInterface(tstNWInterface* nw, int interface) {
  CheckIPv4(nw->szIP_V4, "address", interface, kZeroIPv4);
  CheckIPv4(nw->szMask_V4, "netmask", interface, kZeroIPv4);
  CheckIPv4(nw->szGW_V4, "gateway", interface, kZeroIPv4);
  CheckIPv4(nw->szDNS_V4, "DNS server", interface, "");
  CheckIPv6(nw->szIP1_V6, "IPv6 address 1", interface);
  CheckPrefix(&nw->byPrefix1_V6, "IPv6 prefix 1", interface);
  CheckIPv6(nw->szGW1_V6, "IPv6 gateway 1", interface);
  CheckIPv6(nw->szIP2_V6, "IPv6 address 2", interface);
  CheckPrefix(&nw->byPrefix2_V6, "IPv6 prefix 2", interface);
  CheckIPv6(nw->szGW2_V6, "IPv6 gateway 2", interface);
  CheckIPv6(nw->szDNS_V6, "IPv6 DNS server", interface);
}

}  // namespace

bool IsSingleWord(const char* text) {
  if (text == nullptr) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Bytes up to 0x20 cover the blank, tab, line feeds and all other control codes, 0x7f is DEL;
    // bytes from 0x80 up are accepted.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

tstNWConfig CheckedNWConfig(const tstNWConfig& config) {
  // Works on a copy, so the caller's settings, and the shared data they came from, stay as they
  // were.
  tstNWConfig checked = config;
  CheckWord(checked.szHostname, "host name");
  CheckWord(checked.szDomain, "domain");
  for (size_t i = 0; i < NW_INTERFACE_COUNT; ++i) CheckInterface(&checked.astIF[i], static_cast<int>(i));
  return checked;
}
