// Reader of the time-zone database's compiled zone files (TZif, version 2 and
// later): the 64-bit transition data and the TZ rule string at the end, which
// describes the zone's local time after the last transition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace seasongen {

struct TzifType {
  int32_t utoff = 0;  // seconds east of UTC
  bool isdst = false;
};

struct TzifData {
  std::vector<int64_t> times;     // transition instants (Unix time), ascending
  std::vector<uint8_t> type_of;   // local time type from each transition on
  std::vector<TzifType> types;    // at least one; types[0] applies before the first transition
  std::string footer;             // TZ rule string, may be empty
};

// Parses a whole TZif file. false with a reason for anything that is not a
// well-formed version 2+ file or that counts leap seconds.
bool ParseTzif(const uint8_t* data, size_t size, TzifData* out, std::string* error);

// Reads and parses the file at a host path.
bool ReadTzifFile(const std::string& path, TzifData* out, std::string* error);

}  // namespace seasongen
