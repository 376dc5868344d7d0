// What the simulated FPGA sends at its second marks while P_DCF_OUT and
// P_TimeChannelx run on the device clock, in virtual time: every minute of
// the main output decodes to the local time of the minute that follows it,
// the optical link's to UTC, and the time channel's minute pulse comes 20 ms
// before each minute. The stall facility of the simulated board reaches both
// loops.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/outputs/dcf_out_thread.h"
#include "daemon/outputs/tests/dcf/dcf_fixture.h"
#include "daemon/outputs/time_channel_thread.h"
#include "sim/board/fpga_outputs.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/world/virtual_time.h"

namespace {

using dcftest::BcdField;
using dcftest::Utc;

constexpr int64_t kSec = 1000000000;
const int64_t kStart = Utc(2026, 7, 7, 12, 33, 30);
const int64_t kEnd = Utc(2026, 7, 7, 12, 36, 30);

class DCFPulsesTest : public dcftest::DCFTest {
 protected:
  // Runs both threads from kStart to `end` of virtual time.
  void RunThreads(int64_t end) {
    sim::VirtualTime time(kStart * kSec, 3);
    // The device clock: an ideal oscillator, the device time = true time,
    // referred to the virtual start.
    sim::SimClock clock(board());
    clock.SetOscillator(sim::FindOscPreset("ideal")->model);
    clock.SetOffsetFromTrue(0);
    // The record of the marks starts afresh at the virtual start (the
    // fixture's accesses began one at the host's time).
    std::remove(board().StatePath(sim::kPulseRecordFile).c_str());
    std::atomic<bool> dcfRun{true};
    std::atomic<bool> channelRun{true};
    std::thread dcf([&dcfRun] {
      sim::VirtualThread dcfPart(1);
      RunDCFOutLoop(dcfRun);
    });
    std::thread channel([&channelRun] {
      sim::VirtualThread channelPart(2);
      RunTimeChannelLoop(channelRun);
    });
    // The time starts once the three have joined.
    auto part = std::make_unique<sim::VirtualThread>(0);
    sim::SleepTrue((end - kStart) * kSec);
    dcfRun.store(false);
    channelRun.store(false);
    sim::SleepTrue(2 * kSec);  // both see their flag within a second
    dcf.join();
    channel.join();
    part.reset();
    for (sim::FpgaOutput output : {sim::FpgaOutput::kMain, sim::FpgaOutput::kOptical, sim::FpgaOutput::kTimeChannel1}) {
      for (const sim::PulseMark& mark : sim::RecordedPulses(board(), output)) marks_[output][mark.device_s] = mark;
    }
  }
  // The bits of the minute that output sent from `minute` on (seconds 0..58).
  std::string MinuteFrom(sim::FpgaOutput output, int64_t minute) {
    std::string bits;
    for (int64_t s = minute; s < minute + 59; ++s) {
      const uint16_t length = marks_[output][s].length_ms;
      bits += length == 100 ? '0' : length == 200 ? '1' : '?';
    }
    return bits;
  }
  // Checks a minute against the broken-down time it must code.
  static void ExpectCodes(const std::string& bits, int64_t t, char summer) {
    const time_t tt = static_cast<time_t>(t);
    tm expected{};
    gmtime_r(&tt, &expected);
    EXPECT_EQ(bits.substr(0, 17), "00000000000000000");
    EXPECT_EQ(bits[17], summer);
    EXPECT_EQ(bits[18], summer == '1' ? '0' : '1');
    EXPECT_EQ(bits.substr(19, 2), "01");
    EXPECT_EQ(BcdField(bits, 21, 7), expected.tm_min);
    EXPECT_EQ(BcdField(bits, 29, 6), expected.tm_hour);
    EXPECT_EQ(BcdField(bits, 36, 6), expected.tm_mday);
    EXPECT_EQ(BcdField(bits, 42, 3), expected.tm_wday == 0 ? 7 : expected.tm_wday);
    EXPECT_EQ(BcdField(bits, 45, 5), expected.tm_mon + 1);
    EXPECT_EQ(BcdField(bits, 50, 8), expected.tm_year % 100);
    int ones = 0;
    for (int s = 21; s <= 58; ++s) {
      ones += bits[s] == '1';
      if (s == 28 || s == 35 || s == 58) {
        EXPECT_EQ(ones % 2, 0) << "parity up to " << s;
        ones = 0;
      }
    }
  }

  std::map<sim::FpgaOutput, std::map<int64_t, sim::PulseMark>> marks_;
};

TEST_F(DCFPulsesTest, MarksOfThreeMinutesDecode) {
  Configure(
      "[DCF_OUT]\nDCF_Outmode=1\nDCF_OutSeason=81\n"
      "[DCF1_OUT]\nDCF_Outmode=2\nDCF_OutPulseType=1\nDCF_OutPulseTime=150\nDCF_OutCorrection=-20\n");
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  RunThreads(kEnd);
  auto& main = marks_[sim::FpgaOutput::kMain];
  ASSERT_FALSE(main.empty());
  ASSERT_LE(main.begin()->first, kStart + 1);
  ASSERT_GE(main.rbegin()->first, kEnd - 1);

  // Before the first minute is prepared: no pulses; then second 0 of it.
  const int64_t first = Utc(2026, 7, 7, 12, 34, 0);
  for (int64_t s = kStart + 1; s < first; ++s) EXPECT_EQ(main[s].length_ms, 0) << s;
  for (int64_t minute = first; minute + 60 <= kEnd; minute += 60) {
    SCOPED_TRACE(minute);
    ExpectCodes(MinuteFrom(sim::FpgaOutput::kMain, minute), minute + 60 + 7200, '1');
    ExpectCodes(MinuteFrom(sim::FpgaOutput::kOptical, minute), minute + 60, '1');
    EXPECT_EQ(main[minute + 59].length_ms, 0);
    EXPECT_EQ(marks_[sim::FpgaOutput::kOptical][minute + 59].length_ms, 0);
  }
  // Time channel 1: the minute pulse in second 59 at 980 ms, 150 ms long;
  // no other pulse.
  int pulses = 0;
  for (const auto& entry : marks_[sim::FpgaOutput::kTimeChannel1]) {
    const sim::PulseMark& mark = entry.second;
    if (mark.device_s <= kStart + 1) continue;  // the first tick may come late for its mark
    if (mark.device_s % 60 == 59) {
      EXPECT_EQ(mark.length_ms, 150) << mark.device_s;
      EXPECT_EQ(mark.position_ms, 980) << mark.device_s;
      ++pulses;
    } else {
      EXPECT_EQ(mark.length_ms, 0) << mark.device_s;
    }
  }
  EXPECT_EQ(pulses, 3);
}

TEST_F(DCFPulsesTest, StallFacilityStopsTheNamedThreadResettingItsCounter) {
  ::setenv(STALL_THREAD_ENV, "P_DCF_OUT", 1);
  nP_DCF_OUTWD.store(100);
  nP_TimeChannel1_WD.store(100);
  RunThreads(kStart + 5);
  ::unsetenv(STALL_THREAD_ENV);
  EXPECT_EQ(nP_DCF_OUTWD.load(), 100);
  EXPECT_EQ(nP_TimeChannel1_WD.load(), 0);
}

}  // namespace
