// Conversion of a zone's TZ rule into a season table entry: type 5 for a
// fixed offset, type 2 for a yearly summer-time rule.
#pragma once

#include <string>

#include "src/orb_util/season_types.h"
#include "tools/seasongen/posix_tz.h"

namespace seasongen {

// Fills `entry` with the season `name` (at most SEASON_NAME_LEN characters)
// for the rule. false with a reason when the table format cannot express the
// rule: offsets or times not in whole minutes, negative switching times,
// rules by day of the year, names too long.
bool ConvertPosixTz(const PosixTz& tz, const std::string& name, tstSeasonTableEntry* entry, std::string* reason);

}  // namespace seasongen
