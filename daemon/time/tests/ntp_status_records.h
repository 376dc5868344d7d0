// Association entries of the NTP status record for the time thread's tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/ntpq/ntp_data.h"

namespace timetest {

// An IPv4 address in network order, as the status query stores it.
inline uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t octets[4] = {a, b, c, d};
  uint32_t address = 0;
  std::memcpy(&address, octets, sizeof address);
  return address;
}

inline tstNTPAssoc Assoc(int32_t selection, uint32_t address, int32_t stratum, int32_t offsetUs) {
  tstNTPAssoc assoc{};
  assoc.lSelection = selection;
  assoc.ulSrcAdr = address;
  assoc.lStratum = stratum;
  assoc.lOffsetUs = offsetUs;
  return assoc;
}

}  // namespace timetest
