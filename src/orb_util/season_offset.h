// Local offset of a season at a UTC instant: pure functions of a table entry
// and the instant.
#pragma once

#include <cstdint>
#include <ctime>

#include "src/orb_util/season_types.h"

// The instant at which `date` switches in the year held in `tm`, as the
// rule's wall-clock time counted as if it were UTC. `tm` receives the
// normalised date. SEASON_EPOCH when the instant cannot be represented.
time_t ConvertDateTime(struct tm& tm, const tstSeasonDate& date);

// Offset of the entry at `utc` in seconds into `offset`, and the status:
// SEASON_STATUS_SUMMER while summer time is in force, SEASON_STATUS_ANNOUNCE
// when a switch is due within the next 3600 s; 0 for a season without summer
// time; -1 (offset 0) for an entry type that has no offset, and for a result
// that cannot be represented (an offset beyond 32 bits, a local time or a
// switching instant beyond a 64-bit count of seconds). Every instant a time_t
// holds is accepted.
int CalcSeasonOffset(const tstSeasonEntry& entry, time_t utc, int32_t& offset);
