// Season entries for the tests of the season functions.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/orb_util/season_offset.h"

namespace seasontest {

// A yearly season: standard offset and summer shift in minutes, and the
// rules of its start and end.
inline tstSeasonEntry YearlyEntry(int32_t stdMinutes, int32_t shift, tstSeasonDate start,
                                  tstSeasonDate end) {
  tstSeasonEntry e;
  std::memset(&e, 0, sizeof(e));
  e.byType = SEASON_TYPE_YEARLY;
  e.lStdOffset = stdMinutes;
  e.lShift = shift;
  SetSeasonDates(e, start, end);
  return e;
}

}  // namespace seasontest
