// Server and broadcast entries of the NTP settings for tests of the
// generated configuration.
#pragma once

#include <cstdint>
#include <cstdio>

#include "daemon/config/config_records.h"

namespace ntptest {

// The entry is zeroed first, so fields not set here stay 0; snprintf cuts the address to fit
// szAddress and always terminates it.
inline tstServerEntry Server(const char* address, uint8_t mode, uint8_t minpoll, uint8_t maxpoll, uint16_t key,
                             uint8_t prefer) {
  tstServerEntry entry{};
  std::snprintf(entry.szAddress, sizeof entry.szAddress, "%s", address);
  entry.byMode = mode;
  entry.byMinPoll = minpoll;
  entry.byMaxPoll = maxpoll;
  entry.wKey = key;
  entry.byPrefer = prefer;
  return entry;
}

// Works the same way for a broadcast entry: zeroed first, with the address cut to fit.
inline tstBcastEntry Bcast(const char* address, uint8_t poll, uint8_t ttl, uint16_t key) {
  tstBcastEntry entry{};
  std::snprintf(entry.szAddress, sizeof entry.szAddress, "%s", address);
  entry.byPoll = poll;
  entry.byTTL = ttl;
  entry.wKey = key;
  return entry;
}

}  // namespace ntptest
