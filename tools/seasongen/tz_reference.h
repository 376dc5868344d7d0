// The time-zone database's answer for one zone: the local time type at any
// instant, from the zone file's transitions and, after the last of them,
// from its TZ rule string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/seasongen/posix_tz.h"
#include "tools/seasongen/tzif_reader.h"

namespace seasongen {

class TzReference {
 public:
  struct Change {
    int64_t at;         // Unix time of the change
    LocalState state;   // local time type from `at` on
  };

  // false with a reason when the zone file's rule string cannot be read.
  bool Init(const TzifData& data, std::string* error);

  LocalState StateAt(int64_t t) const;
  // The instants in (from, to] at which the local time type changes.
  std::vector<Change> ChangesIn(int64_t from, int64_t to) const;

 private:
  TzifData data_;
  bool has_rule_ = false;
  PosixTz rule_;
};

}  // namespace seasongen
