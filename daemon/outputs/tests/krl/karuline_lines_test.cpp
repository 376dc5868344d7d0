// The line threads' state machines driving the simulated board's line
// driver with slave clocks on it (sim/lines): KRL clocks take the time and
// the clocks' configuration, impulse clocks showing 10:00 at 10:05 are
// caught up and then follow the minutes, DCF clocks read the local time.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "daemon/hw/hw_fram.h"
#include "daemon/outputs/tests/krl/krl_fixture.h"
#include "install/install_data.h"
#include "platform/commands.h"
#include "sim/clock/clock_state.h"
#include "sim/lines/dcf_line_clocks.h"
#include "sim/lines/line_setup.h"

namespace {

using krltest::Utc;

// Nanoseconds per second. DeviceNs and the two-hour summer offset are built in this unit so they
// compare directly with the record's nanosecond times.
constexpr int64_t kNs = 1000000000;

class LinesTest : public krltest::KrlTest {
 protected:
  void SetUp() override {
    krltest::KrlTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
    plat::Close(nKRLControlDeviceHandle.exchange(plat::Open(KRL_CONTROL_DEVICE, O_WRONLY)));
    plat::Close(nKRLSignalDeviceHandle.exchange(plat::Open(KRL_SIGNAL_DEVICE, O_RDWR)));
    ASSERT_GT(nKRLControlDeviceHandle.load(), 0);
    ASSERT_GT(nKRLSignalDeviceHandle.load(), 0);
  }
  sim::LineRecord Line(int64_t* now) {
    sim::LineRecord record{};
    EXPECT_TRUE(sim::LoadLine(board(), 1, &record, now));
    return record;
  }
  // Gives the device clock as one nanosecond count; for example, tv_sec 10 and tv_nsec 250000000
  // give 10250000000.
  static int64_t DeviceNs() {
    timespec ts{};
    plat::DeviceClock().Now(&ts);
    return static_cast<int64_t>(ts.tv_sec) * kNs + ts.tv_nsec;
  }
  // Steps the line's state machine until the device clock reaches utc. The 200000-step cap keeps a
  // machine that stops advancing time from hanging the test, and the ASSERT then fails it.
  void StepUntilDevice(tstKaruline& line, int64_t utc) {
    for (int i = 0; i < 200000 && NowSeconds() < utc; ++i) KarulineStep(line);
    ASSERT_GE(NowSeconds(), utc);
  }
};

TEST_F(LinesTest, KRLClocksTakeTheLocalTime) {
  sim::LineClocks clocks;
  clocks.kind = sim::LineClockKind::kKrl;
  clocks.count = 4;
  ASSERT_EQ(sim::SetLineClocks(board(), 1, clocks), 0);
  ConfigureLines("[LINE_1]\nLine_Type=0\nLine_Mode=1\nLine_Season=81\nLine_AlarmCurrent=300\n"
                 "[KARULINE_1]\nKRL_ClockFunktion=0\nKRL_ClockSecFunktion=1\n");
  SetDeviceTime(Utc(2026, 7, 7, 12, 35, 10));
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  tstKaruline line(1);
  StepUntilDevice(line, Utc(2026, 7, 7, 12, 35, 40));
  int64_t now = 0;
  const sim::LineRecord record = Line(&now);
  EXPECT_EQ(record.bad_telegrams, 0u);
  ASSERT_EQ(record.has_time, 1);
  // what the clocks show now against the device's local time (summer time, UTC + 2 h)
  const int64_t shown = record.time_local_ns + (now - record.time_taken_ns);
  const int64_t local = DeviceNs() + 2 * 3600 * kNs;
  // The time the clocks show, carried forward from when it was taken, must lie within 20 ms of the
  // local time.
  EXPECT_LT(std::abs(shown - local), 20000000) << "shown " << shown << " local " << local;
  EXPECT_EQ(record.config[0], 1);  // "KRL_ClockFunktion" 0
  EXPECT_EQ(record.config[1], 3);  // "KRL_ClockSecFunktion" 1
  // The line runs, alarm 12 stays off and the line's current reads above 0.
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_RUN);
  EXPECT_FALSE(Alarm(12));
  EXPECT_GT(Long(OFS_LINFO1_CURRENT), 0);
}

TEST_F(LinesTest, ImpulseClocksCaughtUpThenFollowingTheMinutes) {
  sim::LineClocks clocks;
  clocks.kind = sim::LineClockKind::kImpulse;
  clocks.count = 3;
  clocks.step_half_s = 120;
  clocks.dial_s = 43200;
  ASSERT_EQ(sim::SetLineClocks(board(), 1, clocks), 0);
  // The hands at 10:00:00 (36000 s) and the stored line time of 10:00 agree, so the thread starts
  // from what the clocks really show.
  ASSERT_EQ(sim::SetLineHands(board(), 1, 10 * 3600, 0, -1), 0);
  ASSERT_EQ(StoreLineTimeAndPol(1, static_cast<int32_t>(Utc(2026, 7, 7, 10, 0, 0)), 0), 0);
  ConfigureLines("[LINE_1]\nLine_Type=1\nLine_Mode=1\nLine_Season=81\nLine_AlarmCurrent=300\n"
                 "[IMP_LINE_1]\nIMP_ClockFunktion=0\nIMP_Pulse=300\nIMP_Pause=300\n");
  SetDeviceTime(Utc(2026, 7, 7, 8, 5, 20));  // 10:05:20 local
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  tstKaruline line(1);
  // Stepping to 10:07:30 local catches up the five missed minutes 10:01 to 10:05, then follows
  // 10:06 and 10:07, which makes 7 impulses in all.
  StepUntilDevice(line, Utc(2026, 7, 7, 8, 7, 30));
  int64_t now = 0;
  const sim::LineRecord record = Line(&now);
  // With step_half_s 120, each impulse moves the hands one minute. 10:07 is 2 * (36000 + 420) =
  // 72840 half-seconds on every clock.
  for (uint32_t i = 0; i < clocks.count; ++i) EXPECT_EQ(record.hands[i].half_s, 2 * (10 * 3600 + 7 * 60)) << i;
  EXPECT_EQ(record.lost, 0u);
  EXPECT_EQ(record.too_short, 0u);
  EXPECT_EQ(record.impulses, 7u);
  // The stored line time follows the hands to 10:07:00.
  EXPECT_EQ(GetLineTime(1), Utc(2026, 7, 7, 10, 7, 0));
  EXPECT_FALSE(Alarm(12));
}

TEST_F(LinesTest, DCFClocksReadTheLocalTime) {
  sim::LineClocks clocks;
  clocks.kind = sim::LineClockKind::kDcf;
  clocks.count = 2;
  ASSERT_EQ(sim::SetLineClocks(board(), 1, clocks), 0);
  ConfigureLines("[LINE_1]\nLine_Type=2\nLine_Mode=1\nLine_Season=81\nLine_AlarmCurrent=300\n"
                 "[IMP_LINE_1]\nIMP_ClockFunktion=1\n");
  SetDeviceTime(Utc(2026, 7, 7, 12, 35, 50));
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  tstKaruline line(1);
  // The 3 min 20 s of stepping spans three full minute marks, enough for at least two decoded
  // minutes.
  StepUntilDevice(line, Utc(2026, 7, 7, 12, 39, 10));
  int64_t now = 0;
  const sim::LineRecord record = Line(&now);
  EXPECT_GE(sim::DecodeLineMinutes(record).size(), 2u);
  int64_t shown = 0;
  // ASSERT because shown means nothing when no time could be read. The tolerance here is 300 ms,
  // against 20 ms for the KRL clocks.
  ASSERT_TRUE(sim::DcfShownNs(record, now, &shown));
  const int64_t local = DeviceNs() + 2 * 3600 * kNs;
  EXPECT_LT(std::abs(shown - local), 300000000) << "shown " << shown << " local " << local;
  EXPECT_FALSE(Alarm(12));
}

}  // namespace
