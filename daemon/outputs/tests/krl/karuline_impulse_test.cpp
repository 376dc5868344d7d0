// An impulse line's state machine on the simulated board: catching the
// clocks up, one impulse a minute, waiting, the line time kept in FRAM, the
// line time entered by the user, the driver error and the idle conditions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "daemon/config/config_file.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/outputs/tests/krl/krl_fixture.h"

namespace {

using krltest::Control;
using krltest::Utc;

// 7 July 2026, summer time (UTC + 2 h).
int64_t UtcAt(int hour, int minute, int second) { return Utc(2026, 7, 7, hour - 2, minute, second); }
int32_t Local(int hour, int minute, int second) { return static_cast<int32_t>(Utc(2026, 7, 7, hour, minute, second)); }

constexpr const char* kMinuteLine =
    "[LINE_1]\nLine_Type=1\nLine_Mode=1\nLine_Season=81\nLine_AlarmCurrent=300\n"
    "[IMP_LINE_1]\nIMP_ClockFunktion=0\nIMP_Pulse=300\nIMP_Pause=300\n";

class ImpulseLineTest : public krltest::KrlTest {
 protected:
  // Clocks showing `shown` (local) at the device time `utc`, the line started.
  void Begin(int32_t shown, int64_t utc, const std::string& config = kMinuteLine) {
    ASSERT_EQ(StoreLineTimeAndPol(1, shown, 0), 0);
    ConfigureLines(config);
    SetDeviceTime(utc);
    SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
    KarulineStep(line_);
    ASSERT_EQ(line_.eStep, IMP_IDLE);
  }
  // Steps until the device time reaches `utc`; every control message with
  // the device time (s) at which its step began and the line state after it.
  struct Sent {
    Control control;
    int64_t at;
    uint8_t state;
  };
  std::vector<Sent> RunUntil(int64_t utc) {
    std::vector<Sent> sent;
    for (int i = 0; i < 100000 && NowSeconds() < utc; ++i) {
      const size_t before = Controls();
      const int64_t at = NowSeconds();
      KarulineStep(line_);
      for (size_t n = before; n < Controls(); ++n) {
        sent.push_back({driver_->controls[n], at, Byte(OFS_LINFO1_STATE)});
      }
    }
    return sent;
  }
  static std::vector<uint8_t> Commands(const std::vector<Sent>& sent) {
    std::vector<uint8_t> commands;
    for (const Sent& s : sent) commands.push_back(s.control[1]);
    return commands;
  }

  tstKaruline line_{1};
};

TEST_F(ImpulseLineTest, ClocksShowingTenAtFivePastCatchUpThenStepEveryMinute) {
  Begin(Local(10, 0, 0), UtcAt(10, 5, 20));
  EXPECT_EQ(Long(OFS_LINFO1_TIME), Local(10, 0, 0));
  const std::vector<Sent> sent = RunUntil(UtcAt(10, 7, 30));
  // four catch-up impulses (5 after polarity 0, 4 after 1), the fifth alone at the next
  // second, then one at each minute; each ended by 6
  EXPECT_EQ(Commands(sent), (std::vector<uint8_t>{5, 6, 4, 6, 5, 6, 4, 6, 3, 6, 2, 6, 3, 6}));
  for (const Sent& s : sent) EXPECT_EQ(s.control[0], 1);
  for (size_t i = 0; i < 8; i += 2) EXPECT_EQ(sent[i].state, LINE_STATE_CATCH_UP) << i;
  ASSERT_EQ(sent.size(), 14u);
  EXPECT_EQ(sent[0].control[2], 30);  // "Line_AlarmCurrent" / 10
  EXPECT_EQ(sent[8].state, LINE_STATE_RUN);
  EXPECT_LE(sent[8].at, UtcAt(10, 5, 24));
  // the minute impulses are started in the second before the minute
  EXPECT_EQ(sent[10].at, UtcAt(10, 5, 59));
  EXPECT_EQ(sent[11].at, UtcAt(10, 6, 0));
  EXPECT_EQ(sent[12].at, UtcAt(10, 6, 59));
  EXPECT_EQ(GetLineTime(1), Local(10, 7, 0));
  EXPECT_EQ(GetPolarity(1), 1);
  EXPECT_EQ(Long(OFS_LINFO1_TIME), Local(10, 7, 0));
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_RUN);
  EXPECT_FALSE(Alarm(12));
}

TEST_F(ImpulseLineTest, ClocksShowingTenPastTenWaitFiveMinutes) {
  Begin(Local(10, 10, 0), UtcAt(10, 5, 0));
  std::vector<Sent> sent = RunUntil(UtcAt(10, 9, 0));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_WAIT);
  EXPECT_EQ(GetLineTime(1), Local(10, 10, 0));
  sent = RunUntil(UtcAt(10, 11, 1));
  EXPECT_EQ(Commands(sent), (std::vector<uint8_t>{3, 6}));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].at, UtcAt(10, 10, 59));
  EXPECT_EQ(GetLineTime(1), Local(10, 11, 0));
}

TEST_F(ImpulseLineTest, LineTimeEnteredByTheUserTakesOver) {
  ASSERT_EQ(StoreLineTimeAndPol(1, Local(9, 0, 0), 1), 0);
  ConfigureLines(std::string(kMinuteLine) + "IMP_LineTime=" + std::to_string(Local(10, 5, 0)) + "\n");
  SetORBState(ORB_STATE_CONFIGURED);
  KarulineStep(line_);
  EXPECT_EQ(GetLineTime(1), Local(10, 5, 0));
  EXPECT_EQ(GetPolarity(1), 1);  // kept
  EXPECT_EQ(Long(OFS_LINFO1_TIME), Local(10, 5, 0));
  char text[21] = {};
  poConfigData->GetConfigString(OFS_IMP1_LINE_TIME, text, 20);
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(ReadConfigFile("IMP_LINE_1", "IMP_LineTime"), "0");
}

TEST_F(ImpulseLineTest, DriverErrorAfterAnImpulse) {
  Begin(Local(10, 0, 0), UtcAt(10, 5, 20));
  SetStatus(0, 0x1, 0, 0);
  const std::vector<Sent> sent = RunUntil(UtcAt(10, 5, 25));
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].control[1], 5);
  EXPECT_EQ(sent[1].control[1], 6);
  EXPECT_EQ(sent[1].state, LINE_STATE_WAIT);
  EXPECT_TRUE(Alarm(12));
  EXPECT_EQ(GetLineTime(1), Local(10, 0, 0));  // the impulse did not count
  EXPECT_EQ(sim::GetGpio(board(), 40), 1);
  SetStatus(0, 0, 0, 0);
  RunUntil(UtcAt(10, 5, 40));
  EXPECT_FALSE(Alarm(12));
  EXPECT_GT(GetLineTime(1), Local(10, 0, 0));
}

TEST_F(ImpulseLineTest, NoImpulsesWhileRebootingOnLowSupplyOrOff) {
  struct Case {
    const char* what;
    uint32_t state;
    float u1, u2;
    const char* mode;
  };
  const Case cases[] = {
      {"rebooting", ORB_STATE_STOP_REQUEST, 24000, 24000, "1"},
      {"both supplies at 21 V", 0, 21000, 21000, "1"},
      {"line off", 0, 24000, 24000, "0"},
  };
  for (const Case& c : cases) {
    std::string config = kMinuteLine;
    config.replace(config.find("Line_Mode=1"), 11, std::string("Line_Mode=") + c.mode);
    line_ = tstKaruline(1);
    Begin(Local(10, 0, 0), UtcAt(10, 5, 20), config);
    SetORBState(c.state);
    stPowerValues.fU1.store(c.u1);
    stPowerValues.fU2.store(c.u2);
    EXPECT_TRUE(RunUntil(UtcAt(10, 5, 30)).empty()) << c.what;
    EXPECT_EQ(GetLineTime(1), Local(10, 0, 0)) << c.what;
    ClearORBState(ORB_STATE_STOP_REQUEST);
    stPowerValues.fU1.store(24000);
    stPowerValues.fU2.store(24000);
  }
  // one supply above 21 V is enough
  line_ = tstKaruline(1);
  Begin(Local(10, 0, 0), UtcAt(10, 5, 20));
  stPowerValues.fU1.store(21000);
  EXPECT_FALSE(RunUntil(UtcAt(10, 5, 30)).empty());
}

TEST_F(ImpulseLineTest, NoOffsetRaisesTheTimeZoneAlarm) {
  std::string config = kMinuteLine;
  config.replace(config.find("Line_Season=81"), 14, "Line_Season=" + std::to_string(krltest::EMPTY_SLOT));
  Begin(Local(10, 0, 0), UtcAt(10, 5, 20), config);
  EXPECT_TRUE(RunUntil(UtcAt(10, 5, 30)).empty());
  EXPECT_TRUE(Alarm(13));
}

}  // namespace
