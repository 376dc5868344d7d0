// orbsim pulses and orbsim dcf, run as the built program on a root whose
// FPGA outputs were programmed second by second as the device does.
//
// The test runs the device in a virtual time a day ahead of the host's (the
// world placed back to 2027): the record, brought up to date by the test,
// then reaches beyond the instant the orbsim process lives in, so the
// program prints it as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/fpga.h"
#include "sim/board/fpga_image.h"
#include "sim/board/fpga_outputs.h"
#include "sim/board/gpio.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/tests/board/fpga_output_fixture.h"
#include "sim/tests/orbsim/run_orbsim.h"
#include "sim/tests/receivers/dcf_test_coder.h"
#include "sim/world/virtual_time.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace sim {
namespace {

constexpr int64_t kSec = kNsPerSec;
constexpr int64_t kMs = 1000000;
constexpr int64_t kMinute0058 = 1806195480;  // 2027-03-28T00:58:00Z
constexpr int64_t kDeviceBehind = 3 * kMs;   // world - device

class OrbsimPulsesTest : public FpgaOutputFixture {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    StartDevice(HostNow() + 86400 * kSec, [](SimClock& clock) {
      PlaceWorld(*BoundWorld(), (kMinute0058 - 62) * kSec + 500 * kMs);  // 00:56:58.5
      clock.SetOffsetFromTrue(-kDeviceBehind);
    });
  }

  // 20 ms after each device second s up to `end`, the pulse of second s + 1
  // as P_DCF_OUT writes it: the bits of the minute of s + 1 (100 ms for a
  // minute without fields), none in second 59.
  void RunDcf(int64_t end, const std::vector<std::pair<int64_t, MinuteFields>>& minutes) {
    for (;;) {
      const int64_t device = SimClock(board()).NowNs();
      const int64_t next = (FloorDiv(device, kSec) + 1) * kSec + 20 * kMs;
      SleepTrue(next - device);
      const int64_t second = FloorDiv(next, kSec) + 1;  // the one programmed
      if (second > end) break;
      const int64_t minute = FloorDiv(second, 60) * 60;
      uint32_t length = 100;
      if (second - minute == 59) {
        length = 0;
      } else {
        for (const auto& m : minutes) {
          if (m.first == minute) length = CodeDcfMinute(m.second)[static_cast<size_t>(second - minute)] ? 200 : 100;
        }
      }
      Write(kFpgaMainDcfRegister, length, 2);
    }
    EmitFpgaMarks(board());  // up to now, for orbsim
  }
};

TEST_F(OrbsimPulsesTest, PulsesAndDcfMinutesOfTheMainOutput) {
  const MinuteFields kBefore = {27, 3, 28, 7, 1, 59, false, true, false};
  const MinuteFields kAfter = {27, 3, 28, 7, 3, 0, true, false, false};
  RunDcf(kMinute0058 + 121, {{kMinute0058, kBefore}, {kMinute0058 + 60, kAfter}});

  std::string out;
  ASSERT_EQ(RunOrbsim("pulses main --last 3", &out), 0) << out;
  EXPECT_EQ(out,
            "1806195599 0 0 1806195599.003000000\n"
            "1806195600 100 0 1806195600.003000000\n"
            "1806195601 100 0 1806195601.003000000\n");
  ASSERT_EQ(RunOrbsim("pulses main", &out), 0) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 183) << out;  // 00:56:59 to 01:00:01

  ASSERT_EQ(RunOrbsim("dcf main", &out), 0) << out;
  EXPECT_EQ(out,
            "2027-03-28 01:59 CET weekday 7 A1=1 A2=0 parity ok\n"
            "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity ok\n");
  // Nothing was programmed there: every mark without pulse.
  ASSERT_EQ(RunOrbsim("dcf optical", &out), 0) << out;
  EXPECT_EQ(out, "no complete minute recorded\n");
}

TEST_F(OrbsimPulsesTest, TimeChannelShowsPositionAndFrequency) {
  SleepTrue(kSec);  // device 00:56:59.497
  Write(kFpgaTc1LengthRegister, 100, 2);
  Write(kFpgaTc1PositionRegister, 980, 2);
  Write(kFpgaTc1DividerRegister, 20000, 4);
  Write(kFpgaTc1ModeRegister, kFpgaTc1FrequencyBit, 1);
  SleepTrue(kSec);
  Write(kFpgaTc1ModeRegister, 0, 1);
  SleepTrue(kSec);
  EmitFpgaMarks(board());
  std::string out;
  ASSERT_EQ(RunOrbsim("pulses tc1", &out), 0) << out;
  EXPECT_EQ(out,
            "1806195419 0 0 1806195419.003000000 freq off\n"
            "1806195420 100 980 1806195420.003000000 freq 20000\n"
            "1806195421 0 980 1806195421.003000000 freq off\n");
}

TEST_F(OrbsimPulsesTest, UsageErrors) {
  std::string out;
  for (const char* bad : {"pulses", "pulses frob", "pulses main --last 0", "pulses main --last", "pulses tc1 extra",
                          "dcf", "dcf frob", "dcf main extra"}) {
    EXPECT_EQ(RunOrbsim(bad, &out), 2) << bad << ": " << out;
  }
}

}  // namespace
}  // namespace sim
