/*
 * Codes the DCF77 minute that each DCF output sends and picks every second's pulse from it. In
 * second 58 a Prepare function works out the offset and season flags for the minute that starts at
 * the mark two seconds ahead, and CodeDCFMinute stores that mark together with the bits of the
 * time at mark + 60 s plus the offset. Each second DCFPulseLength then reads the bit of the coming
 * second, counted from lMark, so a tstDCFMinute carries state from one call to the other. All
 * instants are int64 and are checked with FitsTimeT before any cast to time_t.
 */
#include "daemon/outputs/dcf_coding.h"

#include <sys/time.h>
#include <time.h>

#include <limits>

#include "daemon/core/alarms.h"
#include "daemon/outputs/output_tick.h"
#include "daemon/time/time_leap.h"
#include "src/orb_util/season_table.h"
#include "src/orb_util/season_types.h"

namespace {

constexpr int64_t kMinute = 60;

// Guards every cast to time_t: when time_t is narrower than 64 bits, an instant outside its range
// fails here instead of wrapping.
bool FitsTimeT(int64_t t) {
  return t >= static_cast<int64_t>(std::numeric_limits<time_t>::min()) &&
         t <= static_cast<int64_t>(std::numeric_limits<time_t>::max());
}

// GetSeasonOffset at `t`: the status, or -1 when the season gives no offset
// there (or the instant does not fit the device's time).
int SeasonAt(unsigned season, int64_t t, int32_t& offset) {
  // Offset is zeroed first, so an instant that does not fit returns -1 with offset 0.
  offset = 0;
  if (!FitsTimeT(t)) return -1;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(t);
  return GetSeasonOffset(season, tv, offset);
}

// The leap flag is set only when the mark fits time_t and CheckLeapSecondWarn is nonzero for it.
uint8_t LeapFlag(int64_t mark) {
  return FitsTimeT(mark) && CheckLeapSecondWarn(static_cast<time_t>(mark)) != 0 ? DCF_FLAG_LEAP : 0;
}

}  // namespace

bool DCFPrepareDue(int64_t now) { return SecondOfMinute(now) == DCF_PREPARE_SECOND; }

uint16_t DCFPulseLength(const tstDCFMinute& minute, int64_t now, bool leapPending) {
  // The leap second can only fall in minute 59, and only while one is pending.
  const bool leapMinute = leapPending && MinuteOfHour(now) == 59;
  const int second = SecondOfMinute(now);
  // In second 58 the coming second is 59: normally it has no pulse (the minute-mark gap). In a
  // leap minute, second 59 gets a short pulse and the leap second after it gets none (next line).
  if (second == DCF_PREPARE_SECOND) return leapMinute ? DCF_PULSE_SHORT : DCF_PULSE_NONE;
  if (second == 59 && leapMinute) return DCF_PULSE_NONE;
  const int64_t coming = now + 1;
  // The coming second must lie in [lMark, lMark + 60). Example: prepared at now = 178 with lMark =
  // 180; at now = 200 the coming second 201 reads bit 21.
  if (!minute.bPrepared || coming < minute.lMark || coming >= minute.lMark + kMinute) return DCF_PULSE_NONE;
  return DCFMinuteBit(minute.abyBits, static_cast<int>(coming - minute.lMark)) ? DCF_PULSE_LONG : DCF_PULSE_SHORT;
}

void CodeDCFMinute(tstDCFMinute& minute, int64_t mark, int32_t offset, uint8_t flags) {
  // bPrepared is cleared before anything can fail, so a failed conversion leaves mark and flags
  // set but no bits to send.
  minute.bPrepared = false;
  minute.lMark = mark;
  minute.byFlags = flags;
  // Example: mark 180 with offset 3600 gives coded = 3840, which gmtime breaks down as 01:04 on 1
  // January 1970.
  const int64_t coded = mark + kMinute + offset;
  if (!FitsTimeT(coded)) return;
  const time_t t = static_cast<time_t>(coded);
  tm broken{};
  if (gmtime_r(&t, &broken) == nullptr) return;
  PrepareDCFTele(&broken, flags, minute.abyBits);
  minute.bPrepared = true;
}

void PrepareSeasonMinute(tstDCFMinute& minute, unsigned season, int alarm, int64_t mark) {
  int32_t offset = 0;
  const int atMark = SeasonAt(season, mark, offset);
  // With no offset at the mark, the alarm is raised and the minute is coded in UTC, carrying only
  // the leap flag.
  if (atMark < 0) {
    SetAlarm(stAlarm, alarm);
    CodeDCFMinute(minute, mark, 0, LeapFlag(mark));
    return;
  }
  ClearAlarm(stAlarm, alarm);
  // offset is overwritten by the value at mark + 60 s, so the offset and summer flag are those of
  // the coded minute; the announcement comes from the status at the mark.
  const int coded = SeasonAt(season, mark + kMinute, offset);
  uint8_t flags = coded < 0 ? 0 : ((coded & SEASON_STATUS_SUMMER) != 0 ? DCF_FLAG_SUMMER : 0);
  if ((atMark & SEASON_STATUS_ANNOUNCE) != 0) flags |= DCF_FLAG_ANNOUNCE;
  CodeDCFMinute(minute, mark, offset, static_cast<uint8_t>(flags | LeapFlag(mark)));
}

// The leap bit of the passed flags is dropped and replaced by this output's own check for the
// mark.
void PrepareUTCMinute(tstDCFMinute& minute, uint8_t flags, int64_t mark) {
  CodeDCFMinute(minute, mark, 0, static_cast<uint8_t>((flags & ~DCF_FLAG_LEAP) | LeapFlag(mark)));
}
