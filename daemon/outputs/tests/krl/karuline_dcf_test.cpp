// A DCF line's state machine on the simulated board: the minute coded in
// the line's local time, one pulse per second of 100 or 200 ms started and
// ended by the commands of the output variant, no pulse in second 59, the
// driver error.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "daemon/outputs/dcf_tele.h"
#include "daemon/outputs/tests/krl/krl_fixture.h"

namespace {

using krltest::Utc;

class DCFLineTest : public krltest::KrlTest {
 protected:
  void Begin(int variant) {
    ConfigureLines("[LINE_1]\nLine_Type=2\nLine_Mode=1\nLine_Season=81\nLine_AlarmCurrent=300\n[IMP_LINE_1]\n"
                   "IMP_ClockFunktion=" + std::to_string(variant) + "\n");
    SetDeviceTime(Utc(2026, 7, 7, 12, 35, 50));
    SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
    KarulineStep(line_);
    ASSERT_EQ(line_.eStep, DCF_IDLE);
  }
  // Steps until `utc`: the length class of each second's pulse by the
  // device time at which it is ended ('0' about 100 ms, '1' about 200 ms),
  // keyed by the second (UTC).
  std::map<int64_t, char> Pulses(int64_t utc) {
    std::map<int64_t, char> pulses;
    for (int i = 0; i < 100000 && NowSeconds() < utc; ++i) {
      if (line_.eStep == DCF_END) {
        const int64_t us = NowMicros();
        pulses[us / 1000000] = us % 1000000 < 150000 ? '0' : '1';
      }
      KarulineStep(line_);
    }
    return pulses;
  }

  tstKaruline line_{1};
};

TEST_F(DCFLineTest, MinuteInLocalTimeOnePulsePerSecond) {
  Begin(1);
  const int64_t mark = Utc(2026, 7, 7, 12, 36, 0);
  const std::map<int64_t, char> pulses = Pulses(mark + 61);
  // the minute sent from 12:36 UTC codes 14:37 summer time
  tm local{};
  local.tm_year = 126;
  local.tm_mon = 6;
  local.tm_mday = 7;
  local.tm_wday = 2;
  local.tm_hour = 14;
  local.tm_min = 37;
  uint8_t minute[DCF_MINUTE_SIZE];
  PrepareDCFTele(&local, DCF_FLAG_SUMMER, minute);
  std::string expected;
  std::string seen;
  for (int s = 0; s < 59; ++s) {
    expected += DCFMinuteBit(minute, s) ? '1' : '0';
    const auto it = pulses.find(mark + s);
    seen += it == pulses.end() ? '-' : it->second;
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(pulses.count(mark + 59), 0u);  // second 59 without pulse
  EXPECT_EQ(pulses.count(mark - 1), 0u);
  EXPECT_EQ(Long(OFS_LINFO1_TIME), Utc(2026, 7, 7, 14, 38, 0));  // the next minute, prepared at 12:36:59
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_RUN);
  // variant 1: started by 7 (parameter "Line_AlarmCurrent" / 10), ended by 4
  ASSERT_GE(Controls(), 2u);
  EXPECT_EQ(driver_->controls[0], (krltest::Control{1, 7, 30}));
  EXPECT_EQ(driver_->controls[1][1], 4);
}

TEST_F(DCFLineTest, CommandsOfTheVariants) {
  struct Case {
    int variant;
    uint8_t start, end;
  };
  const Case cases[] = {{1, 7, 4}, {2, 2, 6}, {3, 3, 4}, {4, 2, 5}, {5, 3, 6}, {6, 7, 5}, {0, 7, 6}};
  for (const Case& c : cases) {
    line_ = tstKaruline(1);
    driver_->controls.clear();
    Begin(c.variant);
    Pulses(Utc(2026, 7, 7, 12, 36, 3));
    ASSERT_GE(Controls(), 2u) << c.variant;
    EXPECT_EQ(driver_->controls[0][1], c.start) << c.variant;
    EXPECT_EQ(driver_->controls[1][1], c.end) << c.variant;
  }
}

TEST_F(DCFLineTest, DriverErrorEndsThePulseAndResetsTheLine) {
  Begin(1);
  SetStatus(0, 0x1, 0, 0);
  Pulses(Utc(2026, 7, 7, 12, 36, 2));
  EXPECT_TRUE(Alarm(12));
  ASSERT_GE(Controls(), 2u);
  EXPECT_EQ(driver_->controls[1][1], LINE_CMD_END);
  SetStatus(0, 0, 0, 0);
  Pulses(Utc(2026, 7, 7, 12, 37, 3));
  EXPECT_FALSE(Alarm(12));
}

}  // namespace
