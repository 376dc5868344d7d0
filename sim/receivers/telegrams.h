// The telegrams of the two receivers, as functions of the true instant of
// the read (no background thread: everything follows from the world's time).
//
// DCF77: during a minute the transmitter sends the German legal time of the
// next minute; the receiver has the complete telegram when that minute's
// mark (second 0) arrives, and only if it received every mark of the minute
// before (switched on and no outage since the previous minute mark). The
// record names the second of that mark; its time is the sent local time
// converted to UTC with the season record last written to the input
// (standard offset, plus the daylight-saving shift while the telegram says
// summer time), as the board's driver does: a wrong season gives a wrong
// record. The leap bit is set in the hour before a leap second of the world.
//
// GPS: a telegram for every second whose pulse arrived, with the receiver's
// satellite count, announcing a leap second of the world from
// kGpsLeapNoticeS before it (the satellites broadcast it long ahead).
#pragma once

#include <cstdint>

#include "sim/receivers/dcf_record.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world.h"

namespace sim {

constexpr int64_t kGpsLeapNoticeS = 90 * 86400;

// The newest telegram the receiver has at true_ns: the second edge of the
// mark it belongs to. False when it has none (nothing decoded yet, outage).
bool LatestTelegram(const ReceiverSettings& settings, int input, int64_t true_ns, int64_t* edge);

// The record of the telegram of that edge. `device_ns_at_mark` is the device
// clock when the mark arrived; `season` is used by DCF77 only.
DcfRecordFields TelegramRecord(const ReceiverSettings& settings, int64_t edge, int64_t device_ns_at_mark,
                               const SeasonRecord& season);

// The leap flag a receiver sends with the telegram of UTC second utc_s when
// the world's next leap second is `next` (nullptr: none scheduled).
uint32_t LeapFlag(const ReceiverSettings& settings, int64_t utc_s, const WorldLeap* next);
// The same with the world's own leap seconds.
uint32_t LeapAnnouncement(const ReceiverSettings& settings, int64_t utc_s);

}  // namespace sim
