// Check of a season entry against the time-zone database: at every full hour
// of a span of years, the offset and status the device computes from the
// entry must be the zone's offset, its summer-time flag, and the
// announcement of a change due within the next hour.
#pragma once

#include <cstdint>
#include <string>

#include "src/orb_util/season_types.h"
#include "tools/seasongen/tz_reference.h"

namespace seasongen {

struct VerifyRange {
  int64_t from;  // first instant checked (Unix time, a full hour)
  int64_t to;    // end, not checked
};

// 2024-01-01 to 2041-01-01; ends at 2038-01-01 where time_t has 32 bits.
VerifyRange DefaultVerifyRange();

// The status the device must report for a zone at t: summer time and the
// announcement of a change in (t, t + 3600]. `changes` are the zone's
// changes after `state`'s instant, `next` the index of the first after t.
int ExpectedSeasonStatus(const LocalState& state, const std::vector<TzReference::Change>& changes, size_t next,
                         int64_t t);

// true when the entry agrees with the zone at every hour of the range; else
// false with the first disagreement described in `mismatch`.
bool VerifySeasonEntry(const tstSeasonEntry& entry, const TzReference& zone, const VerifyRange& range,
                       std::string* mismatch);

}  // namespace seasongen
