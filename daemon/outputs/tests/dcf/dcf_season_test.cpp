// The season and leap-second flags of the main DCF output and the optical
// link: the minute prepared in second 58 is the next one, with the
// announcement of the minute being sent; the leap second in minute 59; a
// time-zone entry without offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/outputs/dcf_out.h"
#include "daemon/outputs/tests/dcf/dcf_fixture.h"

namespace {

using dcftest::BcdField;
using dcftest::RegWrite;
using dcftest::Utc;

// What the outputs sent in one minute.
struct Sent {
  uint32_t second59Main = 0;  // pulse written in second 58 for second 59
  std::string main;           // seconds 0..58 of the minute that followed
  std::string optical;
};

class DCFSeasonTest : public dcftest::DCFTest {
 protected:
  void SetUp() override {
    DCFTest::SetUp();
    out_.stConfig.byMode = DCF_OUT_MODE_ON;
    out_.stConfig.bySeason = dcftest::CET_SLOT;
  }
  // Main and optical-link pulse of the tick in second t.
  std::pair<uint32_t, uint32_t> Tick(int64_t t) {
    DCFOutSecond(out_, t);
    const std::vector<RegWrite> writes = TakeWrites();
    EXPECT_EQ(writes.size(), 2u);
    if (writes.size() != 2) return {0, 0};
    return {writes[0].value, writes[1].value};
  }
  // Ticks from `second58` (second 58 of a minute) through second 57 of the
  // next minute.
  Sent SendFrom(int64_t second58) {
    Sent sent;
    sent.second59Main = Tick(second58).first;
    std::vector<uint32_t> main, optical;
    for (int64_t t = second58 + 1; t < second58 + 60; ++t) {
      const auto pulses = Tick(t);
      main.push_back(pulses.first);
      optical.push_back(pulses.second);
    }
    sent.main = dcftest::MinuteOfPulses(main);
    sent.optical = dcftest::MinuteOfPulses(optical);
    return sent;
  }

  tstDCFOut out_;
};

TEST_F(DCFSeasonTest, ChangeOfSeasonIsAnnouncedInTheHourBeforeAndTheSummerBitsFlipWithTheCodedMinute) {
  struct Case {
    const char* name;
    int64_t second58;  // the tick that prepares the minute
    char announce, summer, winter;
    int hour, minute, day;  // the local time coded
  };
  const Case cases[] = {
      {"spring: an hour and a minute before", Utc(2026, 3, 28, 23, 58, 58), '0', '0', '1', 1, 0, 29},
      {"spring: minute sent from 00:00 UTC", Utc(2026, 3, 28, 23, 59, 58), '1', '0', '1', 1, 1, 29},
      {"spring: minute sent from 00:58 UTC", Utc(2026, 3, 29, 0, 57, 58), '1', '0', '1', 1, 59, 29},
      {"spring: minute sent from 00:59 UTC codes 03:00 CEST", Utc(2026, 3, 29, 0, 58, 58), '1', '1', '0', 3, 0, 29},
      {"spring: after the change", Utc(2026, 3, 29, 0, 59, 58), '0', '1', '0', 3, 1, 29},
      {"autumn: an hour and a minute before", Utc(2026, 10, 24, 23, 58, 58), '0', '1', '0', 2, 0, 25},
      {"autumn: minute sent from 00:00 UTC", Utc(2026, 10, 24, 23, 59, 58), '1', '1', '0', 2, 1, 25},
      {"autumn: minute sent from 00:59 UTC codes 02:00 CET", Utc(2026, 10, 25, 0, 58, 58), '1', '0', '1', 2, 0, 25},
      {"autumn: after the change", Utc(2026, 10, 25, 0, 59, 58), '0', '0', '1', 2, 1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out_ = tstDCFOut{};
    out_.stConfig.byMode = DCF_OUT_MODE_ON;
    out_.stConfig.bySeason = dcftest::CET_SLOT;
    const Sent sent = SendFrom(c.second58);
    ASSERT_EQ(sent.main.size(), 59u);
    EXPECT_EQ(sent.main[16], c.announce);
    EXPECT_EQ(sent.main[17], c.summer);
    EXPECT_EQ(sent.main[18], c.winter);
    EXPECT_EQ(BcdField(sent.main, 29, 6), c.hour);
    EXPECT_EQ(BcdField(sent.main, 21, 7), c.minute);
    EXPECT_EQ(BcdField(sent.main, 36, 6), c.day);
    // The optical link: the same flags, UTC.
    EXPECT_EQ(sent.optical.substr(16, 3), sent.main.substr(16, 3));
    const int utcMinute = static_cast<int>((c.second58 + 62) / 60 % 60);
    EXPECT_EQ(BcdField(sent.optical, 21, 7), utcMinute);
    EXPECT_EQ(BcdField(sent.optical, 29, 6), static_cast<int>((c.second58 + 62) / 3600 % 24));
  }
  EXPECT_FALSE(Alarm(ALARM_DCF_OUT_SEASON));
}

TEST_F(DCFSeasonTest, LeapSecondIsAnnouncedInTheHourBeforeItsDate) {
  SetLeapSettings(LEAP_MODE_INSERT, static_cast<uint32_t>(Utc(2026, 7, 1, 0, 0, 0)));
  struct Case {
    int64_t second58;
    char leap;
  };
  const Case cases[] = {
      {Utc(2026, 6, 30, 22, 58, 58), '0'},  // minute from 22:59
      {Utc(2026, 6, 30, 22, 59, 58), '1'},  // from 23:00, an hour before the date
      {Utc(2026, 6, 30, 23, 58, 58), '1'},  // from 23:59
      {Utc(2026, 6, 30, 23, 59, 58), '0'},  // from the date on
  };
  // Also in UTC, when the time-zone entry gives no offset.
  for (unsigned season : {dcftest::CET_SLOT, dcftest::EMPTY_SLOT}) {
    out_.stConfig.bySeason = static_cast<uint8_t>(season);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(season) + " " + std::to_string(c.second58));
      const Sent sent = SendFrom(c.second58);
      ASSERT_EQ(sent.main.size(), 59u);
      EXPECT_EQ(sent.main[19], c.leap);
      EXPECT_EQ(sent.optical[19], c.leap);
    }
  }
}

TEST_F(DCFSeasonTest, LeapSecondPendingInMinute59ShortPulseIn59NoneInTheLeapSecond) {
  SetLeapSettings(LEAP_MODE_INSERT, static_cast<uint32_t>(Utc(2026, 7, 1, 0, 0, 0)));
  SetORBState(ORB_STATE_LEAP_WARNING);
  // Minute 58: second 59 without pulse, second 0 short as always.
  EXPECT_EQ(Tick(Utc(2026, 6, 30, 23, 58, 58)), std::make_pair(0u, 0u));
  EXPECT_EQ(Tick(Utc(2026, 6, 30, 23, 58, 59)), std::make_pair(100u, 100u));
  // Minute 59: a short pulse in second 59, none in the leap second.
  EXPECT_EQ(Tick(Utc(2026, 6, 30, 23, 59, 58)), std::make_pair(100u, 100u));
  EXPECT_EQ(Tick(Utc(2026, 6, 30, 23, 59, 59)), std::make_pair(0u, 0u));
  // The time steps back at the date and the warning ends: second 59 comes
  // once more and sends second 0 of the new minute.
  ClearORBState(ORB_STATE_LEAP_WARNING);
  EXPECT_EQ(Tick(Utc(2026, 6, 30, 23, 59, 59)), std::make_pair(100u, 100u));
}

TEST_F(DCFSeasonTest, WithoutLeapSecondNoPulseInSecond59OfMinute59) {
  EXPECT_EQ(Tick(Utc(2026, 6, 30, 23, 59, 58)), std::make_pair(0u, 0u));
  EXPECT_EQ(Tick(Utc(2026, 6, 30, 23, 59, 59)), std::make_pair(100u, 100u));
}

TEST_F(DCFSeasonTest, EntryWithoutOffsetSendsUTCAndRaisesAlarm8UntilAMinuteHasAnOffset) {
  out_.stConfig.bySeason = dcftest::EMPTY_SLOT;
  const Sent utc = SendFrom(Utc(2026, 7, 7, 12, 34, 58));
  EXPECT_TRUE(Alarm(ALARM_DCF_OUT_SEASON));
  EXPECT_EQ(utc.main.substr(16, 4), "0010");  // no announcement, winter bits, no leap
  EXPECT_EQ(BcdField(utc.main, 29, 6), 12);   // UTC
  EXPECT_EQ(BcdField(utc.main, 21, 7), 36);
  EXPECT_EQ(utc.optical, utc.main);
  // The entry gets its offset (a new season table): the alarm stays until
  // the next minute is prepared.
  PutCET(dcftest::EMPTY_SLOT);
  Tick(Utc(2026, 7, 7, 12, 35, 57));
  EXPECT_TRUE(Alarm(ALARM_DCF_OUT_SEASON));
  const Sent local = SendFrom(Utc(2026, 7, 7, 12, 35, 58));
  EXPECT_FALSE(Alarm(ALARM_DCF_OUT_SEASON));
  EXPECT_EQ(BcdField(local.main, 29, 6), 14);
  EXPECT_EQ(local.main.substr(17, 2), "10");
}

TEST_F(DCFSeasonTest, Alarm8IsClearedWhenTheOutputIsSwitchedOff) {
  out_.stConfig.bySeason = dcftest::EMPTY_SLOT;
  Tick(Utc(2026, 7, 7, 12, 34, 58));
  EXPECT_TRUE(Alarm(ALARM_DCF_OUT_SEASON));
  out_.stConfig.byMode = 0;
  EXPECT_EQ(Tick(Utc(2026, 7, 7, 12, 34, 59)).first, 0u);
  EXPECT_FALSE(Alarm(ALARM_DCF_OUT_SEASON));
}

}  // namespace
