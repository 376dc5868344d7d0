// A TZ rule as a season entry. The table counts the start of summer time in
// local standard time and its end in local summer time, as TZ rules do.
#include "tools/seasongen/season_convert.h"

#include <cstring>
#include <limits>

namespace seasongen {
namespace {

bool Fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

// Only exact multiples of 60 pass, negatives included: -3600 gives -60, while 90 fails.
bool WholeMinutes(int32_t secs, int32_t* minutes) {
  if (secs % 60 != 0) return false;
  *minutes = secs / 60;
  return true;
}

// Only Mm.w.d rules fit the table. The time must be whole minutes from 0 to 65535 to fit wTime, so
// "/-1" or "/2:30:30" is refused while "/25" (1500 minutes) is kept.
bool ConvertRule(const PosixRule& rule, tstSeasonDate* date, std::string* reason) {
  if (rule.kind != PosixRule::kMonthWeekDay) {
    return Fail(reason, "switching date given as a day of the year");
  }
  int32_t minutes = 0;
  if (!WholeMinutes(rule.time, &minutes)) return Fail(reason, "switching time not in whole minutes");
  if (minutes < 0 || minutes > std::numeric_limits<uint16_t>::max()) {
    return Fail(reason, "switching time before midnight of the switching day");
  }
  date->byMonth = static_cast<uint8_t>(rule.month);
  date->cWeek = static_cast<int8_t>(rule.week == 5 ? -1 : rule.week);  // week 5 is the last
  date->byWeekday = static_cast<uint8_t>(rule.weekday);
  date->wTime = static_cast<uint16_t>(minutes);
  return true;
}

}  // namespace

// The entry is zeroed first so padding and unused bytes are 0, but a later failure leaves it
// partly filled. lShift is the summer offset minus the standard one: 120 - 60 = 60 minutes for a
// zone one hour east with summer time two hours east.
bool ConvertPosixTz(const PosixTz& tz, const std::string& name, tstSeasonTableEntry* entry, std::string* reason) {
  if (name.empty() || name.size() > SEASON_NAME_LEN) return Fail(reason, "season name empty or too long");
  std::memset(entry, 0, sizeof(*entry));
  tstSeasonEntry& e = entry->stEntry;

  int32_t std_minutes = 0;
  if (!WholeMinutes(tz.std_utoff, &std_minutes)) return Fail(reason, "standard offset not in whole minutes");
  e.lStdOffset = std_minutes;
  if (!tz.has_dst) {
    e.byType = SEASON_TYPE_NO_DST;
  } else {
    int32_t dst_minutes = 0;
    if (!WholeMinutes(tz.dst_utoff, &dst_minutes)) return Fail(reason, "summer time offset not in whole minutes");
    tstSeasonDate start{}, end{};
    if (!ConvertRule(tz.start, &start, reason) || !ConvertRule(tz.end, &end, reason)) return false;
    e.byType = SEASON_TYPE_YEARLY;
    e.lShift = dst_minutes - std_minutes;
    SetSeasonDates(e, start, end);
  }
  std::memcpy(entry->szName, name.data(), name.size());
  // The inner name is the first SEASON_ENTRY_NAME_LEN bytes of the zero-padded outer name, so a
  // longer name is cut there.
  std::memcpy(e.szName, entry->szName, SEASON_ENTRY_NAME_LEN);
  return true;
}

}  // namespace seasongen
