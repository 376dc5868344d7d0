// The DCF77 receiver on input 2: minute telegrams read at placed instants.
#include <gtest/gtest.h>

#include "sim/receivers/civil_time.h"
#include "sim/receivers/dcf_record.h"
#include "sim/receivers/telegrams.h"
#include "sim/tests/receivers/receiver_fixture.h"

namespace sim {
namespace {

// Times in these tests are nanoseconds, so one millisecond is 1,000,000 units.
constexpr int64_t kMs = 1000000;
// The device clock is placed 2500 ms off true time, so the expected system times below must go
// through DeviceTimeAtTrue rather than use true instants directly.
constexpr int64_t kDeviceAhead = 2500 * kMs;

class Dcf77Test : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    PlaceDeviceClock(kDeviceAhead);
  }
  // Reads input 2 at a true instant: the record's fields, or false when nothing new is there.
  bool ReadAt(int64_t true_ns, DcfRecordFields* fields) {
    // Zeroed so that decoding after an empty read sees zeros, not stack garbage.
    uint8_t record[kDcfRecordSize] = {};
    int n = ReceiverRecordAt(board(), kReceiverInput, true_ns, record);
    // A read gives either nothing new (0) or one whole record of 32 bytes; any other count fails
    // here.
    EXPECT_TRUE(n == 0 || n == 32) << n;
    *fields = DecodeDcfRecord(record);
    return n == 32;
  }
};

TEST_F(Dcf77Test, MinuteTelegramConvertedWithTheWrittenSeason) {
  const int32_t kCet = 3600;
  struct Case {
    const char* what;
    // The read instant is split into a whole UTC second and a nanosecond part.
    int64_t read_utc_s;  // the read: this second plus read_ns
    int64_t read_ns;
    int32_t standard_s, shift_s;  // the season written before the read
    int64_t minute_utc_s;         // the minute mark the record belongs to
    // The expected record time is the UTC minute plus German offset minus written offset (standard
    // plus shift during summer time); for New York in summer: 7200 - (-18000 + 3600) = 21600.
    int64_t received_minus_minute;
  } cases[] = {
      {"winter, second 1", UtcSecondsOf(2025, 1, 15, 12, 0, 1), 50 * kMs, kCet, 3600,
       UtcSecondsOf(2025, 1, 15, 12, 0, 0), 0},
      {"minute mark not yet arrived", UtcSecondsOf(2025, 1, 15, 12, 0, 0), 4 * kMs, kCet, 3600,
       UtcSecondsOf(2025, 1, 15, 11, 59, 0), 0},
      {"minute mark just arrived", UtcSecondsOf(2025, 1, 15, 12, 0, 0), 5 * kMs, kCet, 3600,
       UtcSecondsOf(2025, 1, 15, 12, 0, 0), 0},
      {"late in the minute", UtcSecondsOf(2025, 1, 15, 12, 0, 59), 900 * kMs, kCet, 3600,
       UtcSecondsOf(2025, 1, 15, 12, 0, 0), 0},
      {"summer", UtcSecondsOf(2025, 7, 1, 12, 0, 1), 50 * kMs, kCet, 3600, UtcSecondsOf(2025, 7, 1, 12, 0, 0), 0},
      {"last winter minute", UtcSecondsOf(2025, 3, 30, 0, 59, 1), 0, kCet, 3600,
       UtcSecondsOf(2025, 3, 30, 0, 59, 0), 0},
      {"first summer minute", UtcSecondsOf(2025, 3, 30, 1, 0, 1), 0, kCet, 3600,
       UtcSecondsOf(2025, 3, 30, 1, 0, 0), 0},
      {"last summer minute", UtcSecondsOf(2025, 10, 26, 0, 59, 1), 0, kCet, 3600,
       UtcSecondsOf(2025, 10, 26, 0, 59, 0), 0},
      {"first winter minute", UtcSecondsOf(2025, 10, 26, 1, 0, 1), 0, kCet, 3600,
       UtcSecondsOf(2025, 10, 26, 1, 0, 0), 0},
      {"no season written, winter", UtcSecondsOf(2025, 1, 15, 12, 0, 1), 0, 0, 0,
       UtcSecondsOf(2025, 1, 15, 12, 0, 0), 3600},
      {"no season written, summer", UtcSecondsOf(2025, 7, 1, 12, 0, 1), 0, 0, 0,
       UtcSecondsOf(2025, 7, 1, 12, 0, 0), 7200},
      {"season without summer time, summer", UtcSecondsOf(2025, 7, 1, 12, 0, 1), 0, kCet, 0,
       UtcSecondsOf(2025, 7, 1, 12, 0, 0), 3600},
      {"season of New York, summer", UtcSecondsOf(2025, 7, 1, 12, 0, 1), 0, -18000, 3600,
       UtcSecondsOf(2025, 7, 1, 12, 0, 0), 21600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case connects anew, so the read-once state of the previous case does not carry over.
    Connect(ReceiverType::kDcf77, c.read_utc_s);
    WriteSeason(c.standard_s, c.shift_s);
    const int64_t read = TrueAt(c.read_utc_s, c.read_ns);
    DcfRecordFields fields;
    ASSERT_TRUE(ReadAt(read, &fields));
    EXPECT_EQ(fields.received_utc_s, c.minute_utc_s + c.received_minus_minute);
    // The record's time sits on the minute mark, so no microseconds remain.
    EXPECT_EQ(fields.received_us, 0);
    EXPECT_EQ(fields.last_good_s, fields.received_utc_s);
    // The system time is the device time at which the mark arrived, that is the true minute plus
    // the DCF77 delay.
    const int64_t device_at_mark = DeviceTimeAtTrue(board(), TrueAt(c.minute_utc_s) + kDcf77DelayNs);
    // Truncated to whole microseconds; FloorDiv rounds toward minus infinity, so negative device
    // times round down too.
    EXPECT_EQ(fields.system_ns, FloorDiv(device_at_mark, 1000) * 1000);
    EXPECT_EQ(fields.satellites, 0);
    EXPECT_EQ(fields.leap, 0u);
    // The same instant read again gives nothing: each record is handed out once.
    EXPECT_FALSE(ReadAt(read, &fields)) << "read twice";
  }
}

TEST_F(Dcf77Test, NeedsAWholeMinuteOfReception) {
  const int64_t noon = UtcSecondsOf(2025, 1, 15, 12, 0, 0);
  DcfRecordFields fields;
  // With the CET season written, received_utc_s comes back as plain UTC.
  WriteSeason(3600, 3600);

  // Switched on in the middle of a minute: the next minute mark brings nothing.
  ReceiverSettings settings = DefaultReceiver(ReceiverType::kDcf77, TrueAt(noon + 30));
  ASSERT_EQ(SetReceiver(board(), kReceiverInput, settings), 0);
  // Only 30 seconds were received before the 12:01 mark, so that minute yields no telegram.
  EXPECT_FALSE(ReadAt(TrueAt(noon + 61), &fields));
  // The 12:02 mark ends the first whole minute received.
  ASSERT_TRUE(ReadAt(TrueAt(noon + 121), &fields));
  EXPECT_EQ(fields.received_utc_s, noon + 120);

  // One second lost in the minute 12:01: the telegram of 12:02 is lost, the next one is good.
  Connect(ReceiverType::kDcf77, noon);
  ASSERT_EQ(ChangeReceiver(board(), kReceiverInput, [&](ReceiverSettings& s) {
              // The one-second outage lies inside the minute that the 12:02 mark ends.
              s.outage_from_ns = TrueAt(noon + 90);
              s.outage_to_ns = TrueAt(noon + 91);
            }),
            0);
  ASSERT_TRUE(ReadAt(TrueAt(noon + 61), &fields));
  EXPECT_EQ(fields.received_utc_s, noon + 60);
  // The minute holding the outage is incomplete, so its mark brings no record.
  EXPECT_FALSE(ReadAt(TrueAt(noon + 121), &fields));
  ASSERT_TRUE(ReadAt(TrueAt(noon + 181), &fields));
  EXPECT_EQ(fields.received_utc_s, noon + 180);
}

TEST_F(Dcf77Test, LeapAnnouncementInTheHourBefore) {
  const int64_t leap_s = UtcSecondsOf(2017, 1, 1, 0, 0, 0);
  const WorldLeap leap{leap_s, 1};
  ReceiverSettings dcf = DefaultReceiver(ReceiverType::kDcf77, 0);
  ReceiverSettings gps = DefaultReceiver(ReceiverType::kGps, 0);
  struct Case {
    const char* what;
    const ReceiverSettings* receiver;
    LeapFault fault;
    int64_t utc_s;
    bool scheduled;
    uint32_t flag;
  } cases[] = {
      {"DCF77, 61 minutes before", &dcf, LeapFault::kNone, leap_s - 3660, true, 0},
      {"DCF77, first minute of the hour", &dcf, LeapFault::kNone, leap_s - 3600, true, 1},
      {"DCF77, last minute", &dcf, LeapFault::kNone, leap_s - 60, true, 1},
      {"DCF77, after the leap", &dcf, LeapFault::kNone, leap_s, true, 0},
      {"DCF77, no leap scheduled", &dcf, LeapFault::kNone, leap_s - 60, false, 0},
      {"GPS, 90 days ahead", &gps, LeapFault::kNone, leap_s - 90 * 86400, true, 1},
      {"GPS, 91 days ahead", &gps, LeapFault::kNone, leap_s - 91 * 86400, true, 0},
      {"wrong announcement", &dcf, LeapFault::kAnnounce, leap_s - 7200, false, 1},
      {"announcement suppressed", &gps, LeapFault::kSuppress, leap_s - 60, true, 0},
  };
  for (const Case& c : cases) {
    // Copied so that setting the fault for one case leaves the shared dcf and gps settings
    // untouched.
    ReceiverSettings settings = *c.receiver;
    settings.leap_fault = static_cast<uint8_t>(c.fault);
    EXPECT_EQ(LeapFlag(settings, c.utc_s, c.scheduled ? &leap : nullptr), c.flag) << c.what;
  }

  // The flag reaches byte 28 of the record.
  const int64_t noon = UtcSecondsOf(2025, 1, 15, 12, 0, 0);
  Connect(ReceiverType::kDcf77, noon);
  // No leap is scheduled at this noon, so a 1 in the record can only come from the forced
  // announcement.
  ASSERT_EQ(ChangeReceiver(board(), kReceiverInput,
                           [](ReceiverSettings& s) { s.leap_fault = static_cast<uint8_t>(LeapFault::kAnnounce); }),
            0);
  DcfRecordFields fields;
  ASSERT_TRUE(ReadAt(TrueAt(noon + 1), &fields));
  EXPECT_EQ(fields.leap, 1u);
}

}  // namespace
}  // namespace sim
