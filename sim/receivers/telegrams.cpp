// The DCF77 and GPS telegrams.
#include "sim/receivers/telegrams.h"

#include "sim/clock/clock_state.h"
#include "sim/receivers/german_time.h"
#include "sim/receivers/second_marks.h"
#include "sim/world/world.h"

namespace sim {

namespace {

// The DCF77 leap bit is sent in the hour before a leap second: with a leap at UTC second L,
// LeapFlag returns 1 for the telegrams of seconds L-3600 through L-1.
constexpr int64_t kDcf77LeapNoticeS = 3600;

// Floors the world's UTC at the edge's instant to whole seconds, rounding down for negative values
// too.
int64_t UtcSecondOfEdge(int64_t edge) { return FloorDiv(UtcOfTrue(EdgeInstant(edge)), kNsPerSec); }
// Half a second is added before EdgeAt, so the edge nearest to the converted instant is taken
// rather than the one before it.
int64_t EdgeOfUtcSecond(int64_t utc_s) { return EdgeAt(TrueOfUtc(utc_s * kNsPerSec) + kNsPerSec / 2); }

// Starts at the minute boundary after the current UTC minute, because a minute mark can arrive
// before its edge. Example: at 12:00:59.8 the 12:01:00 mark, arriving early at 59.7, is already
// taken.
bool Dcf77Telegram(const ReceiverSettings& settings, int input, int64_t true_ns, int64_t* edge) {
  // The newest minute mark that has arrived (marks come less than 0.5 s from their edge).
  int64_t minute = FloorDiv(FloorDiv(UtcOfTrue(true_ns), kNsPerSec), 60) * 60 + 60;
  int64_t mark = EdgeOfUtcSecond(minute);
  // Steps back one minute at a time until a minute mark has arrived by true_ns.
  while (MarkArrival(settings, input, mark) > true_ns) {
    minute -= 60;
    mark = EdgeOfUtcSecond(minute);
  }
  // The span runs from the previous minute mark through this one, inclusive. Switching on or an
  // outage anywhere in it gives no telegram until a later minute is complete.
  if (!AllMarksReceived(settings, EdgeOfUtcSecond(minute - 60), mark)) return false;
  *edge = mark;
  return true;
}

}  // namespace

// A fault setting overrides the schedule: kAnnounce always flags and kSuppress never does.
uint32_t LeapFlag(const ReceiverSettings& settings, int64_t utc_s, const WorldLeap* next) {
  switch (static_cast<LeapFault>(settings.leap_fault)) {
    case LeapFault::kAnnounce:
      return 1;
    case LeapFault::kSuppress:
      return 0;
    case LeapFault::kNone:
      break;
  }
  // No leap second, one with direction 0, or one at or before utc_s gives no flag.
  if (next == nullptr || next->direction == 0 || next->utc_s <= utc_s) return 0;
  int64_t notice = TypeOf(settings) == ReceiverType::kGps ? kGpsLeapNoticeS : kDcf77LeapNoticeS;
  return next->utc_s - utc_s <= notice ? 1 : 0;
}

uint32_t LeapAnnouncement(const ReceiverSettings& settings, int64_t utc_s) {
  WorldLeap leap;
  // NextWorldLeap fills `leap` only when it returns true; otherwise nullptr means none is
  // scheduled.
  return LeapFlag(settings, utc_s, NextWorldLeap(utc_s, &leap) ? &leap : nullptr);
}

bool LatestTelegram(const ReceiverSettings& settings, int input, int64_t true_ns, int64_t* edge) {
  switch (TypeOf(settings)) {
    case ReceiverType::kDcf77:
      return Dcf77Telegram(settings, input, true_ns, edge);
    case ReceiverType::kGps:
      // A GPS telegram exists for every received second, so the newest received mark is the
      // telegram.
      return LastMark(settings, input, true_ns, edge);
    default:
      return false;
  }
}

DcfRecordFields TelegramRecord(const ReceiverSettings& settings, int64_t edge, int64_t device_ns_at_mark,
                               const SeasonRecord& season) {
  const int64_t utc_s = UtcSecondOfEdge(edge);
  DcfRecordFields fields;
  fields.system_ns = device_ns_at_mark;
  fields.received_utc_s = utc_s;
  if (TypeOf(settings) == ReceiverType::kDcf77) {
    // The driver takes the sent local time back to UTC with the season it was given.
    const bool summer = GermanSummerTime(utc_s);
    // If the season record matches the offsets of the sent local time, this gives utc_s again. Any
    // mismatch shifts the record by the difference.
    fields.received_utc_s = GermanLocalTime(utc_s) - season.standard_s - (summer ? season.shift_s : 0);
  } else {
    fields.satellites = settings.satellites;
  }
  fields.last_good_s = fields.received_utc_s;
  // The leap flag follows the true UTC second of the edge, not the converted time.
  fields.leap = LeapAnnouncement(settings, utc_s);
  return fields;
}

}  // namespace sim
