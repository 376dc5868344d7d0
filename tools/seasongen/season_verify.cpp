// Hour-by-hour comparison of the device's season offset with the zone.
#include "tools/seasongen/season_verify.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "src/orb_util/season_offset.h"
#include "src/orb_util/utc_calendar.h"

namespace seasongen {
namespace {

// The walk's step and also the width of the announcement window that follows each checked hour.
constexpr int64_t HOUR = 3600;

// gmtime_r renders t as UTC, so every mismatch text names a UTC time; snprintf cuts the text at
// 159 characters.
std::string Describe(int64_t t, int32_t table_offset, int table_status, int32_t zone_offset, int zone_status) {
  const time_t when = static_cast<time_t>(t);
  struct tm tm {};
  gmtime_r(&when, &tm);
  char text[160];
  std::snprintf(text, sizeof(text),
                "at %04d-%02d-%02d %02d:%02d UTC the table gives offset %d s status %d, the zone %d s status %d",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, static_cast<int>(table_offset),
                table_status, static_cast<int>(zone_offset), zone_status);
  return text;
}

}  // namespace

VerifyRange DefaultVerifyRange() {
  const int64_t from = DaysFromCivil(2024, 1, 1) * 86400;
  // Days times 86400 is the Unix time of that midnight; with a 4-byte time_t the range ends at
  // 2038 because the hours are passed on as time_t.
  const int64_t to = DaysFromCivil(sizeof(time_t) < 8 ? 2038 : 2041, 1, 1) * 86400;
  return VerifyRange{from, to};
}

int ExpectedSeasonStatus(const LocalState& state, const std::vector<TzReference::Change>& changes, size_t next,
                         int64_t t) {
  int status = state.isdst ? SEASON_STATUS_SUMMER : 0;
  // The announcement covers (t, t + 3600]: with a change at 10000, t = 6400 sets the bit and t =
  // 6399 does not; `next` has already skipped changes at or before t.
  if (next < changes.size() && changes[next].at <= t + HOUR) status |= SEASON_STATUS_ANNOUNCE;
  return status;
}

bool VerifySeasonEntry(const tstSeasonEntry& entry, const TzReference& zone, const VerifyRange& range,
                       std::string* mismatch) {
  // Fetched up to to + HOUR so the last checked hour can still announce a change in the hour after
  // it.
  const std::vector<TzReference::Change> changes = zone.ChangesIn(range.from, range.to + HOUR);
  LocalState state = zone.StateAt(range.from);
  size_t next = 0;
  for (int64_t t = range.from; t < range.to; t += HOUR) {
    while (next < changes.size() && changes[next].at <= t) state = changes[next++].state;
    int expected = ExpectedSeasonStatus(state, changes, next, t);
    int32_t offset = 0;
    int status = CalcSeasonOffset(entry, static_cast<time_t>(t), offset);
    if (offset != state.utoff || status != expected) {
      *mismatch = Describe(t, offset, status, state.utoff, expected);
      return false;
    }
  }
  return true;
}

}  // namespace seasongen
