// TZ rule strings as found at the end of the zone files ("CET-1CEST,M3.5.0,
// M10.5.0/3"): parser, and local time of the rule at an instant.
#pragma once

#include <cstdint>
#include <string>

namespace seasongen {

// A date of a rule with its time of day (in the local time in force just
// before the switch).
struct PosixRule {
  enum Kind { kMonthWeekDay, kJulianNoLeap, kZeroBasedDay };
  Kind kind = kMonthWeekDay;
  int month = 0;    // Mm.w.d: 1..12
  int week = 0;     //         1..5, 5 = last
  int weekday = 0;  //         0 Sunday .. 6
  int day = 0;      // Jn: 1..365 (29 February never counted); n: 0..365
  int32_t time = 7200;  // seconds after midnight, may be negative or past 24 h
};

struct PosixTz {
  std::string std_name;
  int32_t std_utoff = 0;  // seconds east of UTC
  bool has_dst = false;
  std::string dst_name;
  int32_t dst_utoff = 0;
  PosixRule start;  // summer time begins
  PosixRule end;    // summer time ends
};

// Parses a rule string; false with a reason when it is malformed. A rule
// with summer time but no switching dates is refused as well.
bool ParsePosixTz(const std::string& text, PosixTz* out, std::string* error);

struct LocalState {
  int32_t utoff = 0;
  bool isdst = false;
  bool operator==(const LocalState& o) const { return utoff == o.utoff && isdst == o.isdst; }
  bool operator!=(const LocalState& o) const { return !(*this == o); }
};

// Local time type the rule gives at Unix time t.
LocalState PosixStateAt(const PosixTz& tz, int64_t t);

// Switching instants (Unix time) of the rule in a year: summer time starts at
// *start and ends at *end.
void PosixSwitches(const PosixTz& tz, int64_t year, int64_t* start, int64_t* end);

}  // namespace seasongen
