// The clock lines end to end: the daemon orb7710 runs on a fresh simulated
// device synchronised to its DCF77 receiver in a world ten times as fast and
// drives the slave clocks that `orbsim line` shows: impulse clocks follow the
// local time minute by minute, are caught up after the device was stopped
// and wait while the device's time is behind them; KRL clocks show the local
// time across the change to summer time and switch the channels of a week
// program; a short circuit raises the line's driver alarm until it is mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "daemon/core/tests/orbsim_run.h"
#include "daemon/core/tests/receiver_device.h"
#include "shared_data/data_offsets.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/sim_clock.h"
#include "sim/ntp/install_programs.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"
#include "tools/progfile/prog_text.h"

namespace e2e {
namespace {

constexpr uint32_t kWorldSpeed = 10 * sim::kSpeedUnit;
constexpr uint32_t kTimeSet = 0x100;
constexpr int64_t kDay = 86400;
constexpr int64_t kHalfDay = 43200;
constexpr int64_t kCET = 3600;
constexpr int64_t kCEST = 7200;
constexpr int64_t kSummerFrom = 1806195600;  // 2027-03-28 01:00:00 UTC
constexpr int64_t kWednesday = 1804636800;   // 2027-03-10 00:00:00 UTC
constexpr const char* kCentralEurope = "30";  // the season table's entry
// Line states published by the line threads.
constexpr uint8_t kLineRunning = 1;
constexpr uint8_t kLineWaiting = 2;
constexpr uint8_t kLineCatchingUp = 3;
constexpr int kAlarmLine2Driver = 14;
// A minute of world time and the changes of a device are a few host seconds.
constexpr int kLongWaitSeconds = 180;

class LinesE2ETest : public ReceiverDeviceTest {
 protected:
  // Line n switched on in Central European time with room for its clocks'
  // current.
  void LineOn(int n, const char* type) {
    const std::string section = "LINE_" + std::to_string(n);
    SetKey(section, "Line_Type", type);
    SetKey(section, "Line_Mode", "1");
    SetKey(section, "Line_Season", kCentralEurope);
    SetKey(section, "Line_AlarmCurrent", "300");
  }
  // The world ten times as fast from utc_s - 0.5 s on, the receiver on.
  void StartWorldBefore(int64_t utc_s) { ReceiverDeviceTest::StartWorldBefore(utc_s, kWorldSpeed); }
  bool WaitForUtc(int64_t utc_s) { return ReceiverDeviceTest::WaitForUtc(utc_s, kLongWaitSeconds); }
  // The device clock's UTC, in seconds.
  int64_t DeviceUtc() { return sim::FloorDiv(sim::SimClock(board()).Read().device_ns, kSec); }
  void SetReceiverOutage(int64_t from_ns, int64_t to_ns) {
    ASSERT_EQ(sim::ChangeReceiver(board(), 2,
                                  [&](sim::ReceiverSettings& r) {
                                    r.outage_from_ns = from_ns;
                                    r.outage_to_ns = to_ns;
                                  }),
              0);
  }
  uint8_t AreaByte(int32_t offset) {
    uint8_t value = 0;
    if (Area() != nullptr) Area()->GetConfigByte(offset, &value);
    return value;
  }
  uint8_t LineState(int n) { return AreaByte(n == 1 ? OFS_LINFO1_STATE : OFS_LINFO2_STATE); }
  bool AlarmSet(int alarm) {
    uint8_t bits[8] = {};
    if (Area() != nullptr) Area()->GetConfigData(OFS_ALSTATE_ALARMS, bits, sizeof bits);
    return (bits[alarm / 8] & (1u << (alarm % 8))) != 0;
  }
  std::string Line(int n) { return RunOrbsim("line " + std::to_string(n)); }
  // The row "key: value" of `orbsim line n`, "" when missing.
  std::string Row(const std::string& shown, const std::string& key) {
    const size_t at = shown.find("\n" + key + ": ");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 3;
    return shown.substr(from, shown.find('\n', from) - from);
  }
  // What the clocks of a line show, as seconds of the day (-1: no time or
  // not one display for all).
  int64_t Shows(const std::string& shown) {
    int h = 0;
    int m = 0;
    int s = 0;
    if (std::sscanf(Row(shown, "shows").c_str(), "%d:%d:%d", &h, &m, &s) != 3) return -1;
    return h * 3600 + m * 60 + s;
  }
  std::string Context(const std::string& shown) {
    return shown + "\n" + DeviceFile("/var/log/orb.log");
  }
  // Impulse clocks on a 12-hour dial with minute steps show the device's
  // local minute (the one before during the impulse that starts a minute).
  bool ShowLocalMinute(int n, int64_t offset_s) {
    const int64_t before = DeviceUtc() + offset_s;
    const int64_t shown = Shows(Line(n));
    const int64_t after = DeviceUtc() + offset_s;
    if (shown < 0) return false;
    for (int64_t t : {before - before % 60, after - after % 60, before - before % 60 - 60}) {
      if (shown % kHalfDay == t % kHalfDay) return true;
    }
    return false;
  }
  // KRL clocks show the device's local time within a few seconds.
  bool ShowLocalTime(const std::string& shown, int64_t offset_s) {
    const int64_t t = Shows(shown);
    if (t < 0) return false;
    const int64_t local = (DeviceUtc() + offset_s) % kDay;
    const int64_t diff = std::llabs(t - local);
    return std::min(diff, kDay - diff) <= 3;
  }
};

// Minute impulses (60 s steps, 300 ms impulses and pauses) on line 1 to three
// clocks on a 12-hour dial that start at 12:00.
TEST_F(LinesE2ETest, ImpulseClocksFollowAreCaughtUpAfterAStopAndWaitForATimeBehindThem) {
  LineOn(1, "1");
  SetKey("IMP_LINE_1", "IMP_ClockFunktion", "0");
  SetKey("IMP_LINE_1", "IMP_CatchUp", "0");
  RunOrbsim("line 1 clocks 3 impulse 60 12h");
  ASSERT_EQ(Row(Line(1), "kind"), "impulse, 3 clocks, step 60 s, dial 12 h") << Line(1);
  // 2027-03-10 11:48 UTC, 12:48 CET.
  StartWorldBefore(kWednesday + 11 * 3600 + 48 * 60);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");

  // Caught up from 12:00, then in step minute after minute.
  ASSERT_TRUE(WaitUntil([&] { return LineState(1) == kLineRunning && ShowLocalMinute(1, kCET); }))
      << Context(Line(1));
  for (int minute = 1; minute <= 2; ++minute) {
    ASSERT_TRUE(WaitForUtc(DeviceUtc() / 60 * 60 + 65));
    EXPECT_TRUE(ShowLocalMinute(1, kCET)) << Context(Line(1));
  }
  const std::string running = Line(1);
  EXPECT_NE(Row(running, "impulses").find(", 0 lost"), std::string::npos) << running;

  // Stopped for ten minutes: the clocks stand still, and the line time in
  // FRAM lets the daemon catch them up when it is back.
  ASSERT_TRUE(StopDaemon()) << daemon().Errors();
  const int64_t stopped_at = Shows(Line(1));
  sim::WorldState world(sim::WorldPath(Root()));
  sim::PlaceWorld(world, WorldUtcNs() + 600 * kSec);
  EXPECT_EQ(Shows(Line(1)), stopped_at);
  ASSERT_TRUE(StartDaemon());
  bool caught_up = false;
  ASSERT_TRUE(WaitUntil([&] {
    caught_up |= LineState(1) == kLineCatchingUp;
    return caught_up && LineState(1) == kLineRunning && ShowLocalMinute(1, kCET);
  }, kLongWaitSeconds))
      << "caught up: " << caught_up << "\n" << Context(Line(1));
  const std::string restarted = Line(1);
  EXPECT_NE(Row(restarted, "impulses").find(", 0 lost"), std::string::npos) << restarted;

  // Without the receiver the device's time goes back five minutes: the line
  // waits with the clocks standing (stepping once round the dial would take
  // 43200 / 60 x 0.6 s = 432 s, longer than the wait); the receiver back, the
  // device takes the right time again and the clocks follow it.
  SetReceiverOutage(world.TrueNow(), world.TrueNow() + 3600 * kSec);
  ASSERT_EQ(sim::SimClock(board()).Step(-300 * kSec), 0);
  ASSERT_TRUE(WaitUntil([&] { return LineState(1) == kLineWaiting; })) << Context(Line(1));
  const int64_t waiting_at = Shows(Line(1));
  ASSERT_TRUE(WaitForUtc(WorldUtcNs() / kSec + 120));
  EXPECT_EQ(LineState(1), kLineWaiting);
  EXPECT_EQ(Shows(Line(1)), waiting_at) << Context(Line(1));
  SetReceiverOutage(world.TrueNow() - kSec, world.TrueNow());
  ASSERT_TRUE(WaitUntil([&] { return LineState(1) == kLineRunning && ShowLocalMinute(1, kCET); },
                        kLongWaitSeconds))
      << Context(Line(1));
  const std::string after = Line(1);
  EXPECT_NE(Row(after, "impulses").find(", 0 lost"), std::string::npos) << after;
}

// The device's time half an hour behind the clocks (the receiver out):
// waiting would take 1800 s, stepping once round the 12-hour dial 720 x 0.6 s
// = 432 s, so the line steps the clocks forward round the dial to the
// device's time, losing no impulse.
TEST_F(LinesE2ETest, ImpulseClocksHalfAnHourAheadAreSteppedOnceRoundTheDial) {
  LineOn(1, "1");
  SetKey("IMP_LINE_1", "IMP_ClockFunktion", "0");
  SetKey("IMP_LINE_1", "IMP_CatchUp", "0");
  RunOrbsim("line 1 clocks 3 impulse 60 12h");
  StartWorldBefore(kWednesday + 11 * 3600 + 58 * 60);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  ASSERT_TRUE(WaitUntil([&] { return LineState(1) == kLineRunning && ShowLocalMinute(1, kCET); }))
      << Context(Line(1));
  int moved_before = 0;
  ASSERT_EQ(std::sscanf(Row(Line(1), "impulses").c_str(), "%d", &moved_before), 1);

  sim::WorldState world(sim::WorldPath(Root()));
  SetReceiverOutage(world.TrueNow(), world.TrueNow() + 3600 * kSec);
  ASSERT_EQ(sim::SimClock(board()).Step(-1800 * kSec), 0);
  bool stepping = false;
  ASSERT_TRUE(WaitUntil([&] {
    stepping |= LineState(1) == kLineCatchingUp;
    return stepping && LineState(1) == kLineRunning && ShowLocalMinute(1, kCET);
  }, kLongWaitSeconds))
      << "stepping: " << stepping << "\n" << Context(Line(1));
  const std::string after = Line(1);
  int moved = 0;
  int lost = 0;
  ASSERT_EQ(std::sscanf(Row(after, "impulses").c_str(), "%d moved, %d lost", &moved, &lost), 2) << after;
  EXPECT_EQ(lost, 0) << after;
  EXPECT_GE(moved - moved_before, (43200 - 1800) / 60) << after;
}

// A KRL line to four clocks across 2027-03-28 01:00 UTC: 01:59 CET is
// followed by 03:00 CEST.
TEST_F(LinesE2ETest, KrlClocksShowTheLocalTimeAcrossTheChangeToSummerTime) {
  LineOn(1, "0");
  RunOrbsim("line 1 clocks 4 krl");
  StartWorldBefore(kSummerFrom - 5 * 60);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  ASSERT_TRUE(WaitForUtc(kSummerFrom - 30));
  std::string shown;
  EXPECT_TRUE(WaitUntil([&] { return ShowLocalTime(shown = Line(1), kCET); }, 20)) << Context(shown);
  EXPECT_EQ(Row(shown, "shows").compare(0, 3, "01:"), 0) << shown;
  ASSERT_TRUE(WaitForUtc(kSummerFrom + 30));
  EXPECT_TRUE(WaitUntil([&] { return ShowLocalTime(shown = Line(1), kCEST); }, 20)) << Context(shown);
  EXPECT_EQ(Row(shown, "shows").compare(0, 3, "03:"), 0) << shown;
  EXPECT_NE(Row(shown, "telegrams").find(" 0 bad"), std::string::npos) << shown;
}

// A week program switches channel 3 on at 07:00 and off at 17:30 local time
// from Monday to Friday; channel 4 has the same program but is locked off.
TEST_F(LinesE2ETest, KrlClocksSwitchTheChannelsOfAWeekProgramAndALockedChannelHolds) {
  LineOn(1, "0");
  SetKey("KARULINE_1", "KRL_Switch", "1");
  std::string program;
  std::string error;
  ASSERT_TRUE(TranslateProgText("channel 3 program 1\n"
                                "channel 4 program 1\n"
                                "program 1 mon-fri 07:00 on\n"
                                "program 1 mon-fri 17:30 off\n",
                                &program, &error))
      << error;
  WriteFile("/var/local/orb/week.prg", program);
  SetKey("SWITCH", "ProgFile", "week.prg");
  SetKey("SWITCH", "Switch_Season", kCentralEurope);
  SetKey("SWITCH", "LockState", "8 0 0 0 0 0 0 0");  // channel 4
  SetKey("SWITCH", "InitChannelState", "0 0 0 0 0 0 0 0");
  RunOrbsim("line 1 clocks 2 krl");
  // Wednesday 2027-03-10, 06:53 CET.
  StartWorldBefore(kWednesday + 5 * 3600 + 53 * 60);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  ASSERT_TRUE(WaitForUtc(kWednesday + 5 * 3600 + 59 * 60 + 20));
  EXPECT_EQ(Row(Line(1), "channels on"), "none") << Context(Line(1));

  ASSERT_TRUE(WaitForUtc(kWednesday + 6 * 3600 + 40));  // 07:00:40 CET
  std::string shown;
  EXPECT_TRUE(WaitUntil([&] { return Row(shown = Line(1), "channels on") == "3"; }, 20)) << Context(shown);
  EXPECT_TRUE(ShowLocalTime(shown, kCET)) << shown;

  // On to 17:28 CET: channel 3 goes off at 17:30.
  sim::WorldState world(sim::WorldPath(Root()));
  sim::PlaceWorld(world, (kWednesday + 16 * 3600 + 28 * 60) * kSec);
  ASSERT_TRUE(WaitForUtc(kWednesday + 16 * 3600 + 29 * 60 + 20));
  EXPECT_TRUE(WaitUntil([&] { return Row(shown = Line(1), "channels on") == "3"; }, 20)) << Context(shown);
  ASSERT_TRUE(WaitForUtc(kWednesday + 16 * 3600 + 30 * 60 + 40));  // 17:30:40 CET
  EXPECT_TRUE(WaitUntil([&] { return Row(shown = Line(1), "channels on") == "none"; }, 20)) << Context(shown);
}

// Line 2 short-circuited raises its driver alarm; mended, the alarm clears
// and the line sends again.
TEST_F(LinesE2ETest, ShortCircuitOnLine2RaisesItsDriverAlarmUntilItIsMended) {
  LineOn(2, "0");
  RunOrbsim("line 2 clocks 3 krl");
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising());
  ASSERT_TRUE(WaitUntil([&] { return Row(Line(2), "driver") == "krl on"; })) << Context(Line(2));
  EXPECT_FALSE(AlarmSet(kAlarmLine2Driver));

  RunOrbsim("line 2 short");
  EXPECT_TRUE(WaitUntil([&] { return AlarmSet(kAlarmLine2Driver); })) << Context(Line(2));
  EXPECT_TRUE(DeviceFileHolds("/var/log/orberror.log", "Alarm 14 set:")) << DeviceFile("/var/log/orberror.log");

  RunOrbsim("line 2 ok");
  EXPECT_TRUE(WaitUntil([&] { return !AlarmSet(kAlarmLine2Driver); })) << Context(Line(2));
  const std::string mended = Line(2);
  EXPECT_EQ(Row(mended, "driver"), "krl on") << mended;
  EXPECT_EQ(Row(mended, "error"), "no") << mended;
  // Telegrams reach the clocks again (no time: "no-time" telegrams).
  int good = 0;
  ASSERT_EQ(std::sscanf(Row(mended, "telegrams").c_str(), "%d", &good), 1) << mended;
  EXPECT_TRUE(WaitUntil([&] {
    int now_good = 0;
    return std::sscanf(Row(Line(2), "telegrams").c_str(), "%d", &now_good) == 1 && now_good > good;
  })) << Context(Line(2));
}

}  // namespace
}  // namespace e2e
