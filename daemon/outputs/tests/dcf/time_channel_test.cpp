// Time channel 1 second by second: the pulse modes with their correction,
// the frequency output, the DCF77 mode and the channel switched off; the
// first step that reads the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/outputs/dcf_out.h"
#include "daemon/outputs/time_channel.h"
#include "daemon/outputs/tests/dcf/dcf_fixture.h"

namespace {

using dcftest::RegWrite;
using dcftest::Utc;

// The minute sent from 2026-07-07 12:35:00 UTC in CEST (see dcf_out_test).
const std::string kMinute1436Local =
    "0000000000000000" "0" "10" "0" "1" "0110110" "0" "001010" "0" "111000" "010" "11100" "01100100" "0";

// A whole hour, so kHour + n is second n of the hour in the pulse cases.
const int64_t kHour = Utc(2026, 7, 7, 12, 0, 0);

// Fixture for time channel 1: each test starts from the Central European season slot, a 100 ms
// pulse, period 1 and 1000 Hz, then sets the mode it tests.
class TimeChannelTest : public dcftest::DCFTest {
 protected:
  void SetUp() override {
    DCFTest::SetUp();
    tstDCF1OutConfig& config = channel_.stConfig;
    config.bySeason = dcftest::CET_SLOT;
    config.lPulseTime = 100;
    config.lPulsePeriod = 1;
    config.lFrequency = 1000;
  }
  // Runs the channel for second t and returns only the register writes made since the last take,
  // so each call sees just its own second.
  std::vector<RegWrite> Tick(int64_t t) {
    TimeChannelSecond(channel_, t);
    return TakeWrites();
  }
  // The two writes of one pulse-mode second: length into register A, position within the second
  // into B; (0, 0) means no pulse.
  static std::vector<RegWrite> Pulse(uint32_t length, uint32_t position) {
    return {{kFpgaRegPulseA, length}, {kFpgaRegPulseB, position}};
  }

  tstTimeChannel channel_;
};

TEST_F(TimeChannelTest, PulseModeByTypePeriodAndCorrection) {
  struct Case {
    const char* name;
    uint8_t type;
    uint32_t period;
    int32_t correction;
    uint32_t pulseTime;
    int tick;  // second of the hour of the tick
    uint32_t length, position;
  };
  // A tick prepares the pulse of the following second: the tick of second 59 pulses at the minute
  // mark. A negative correction moves the pulse into the second before, so -20 ms needs the tick
  // of second 58 with position 1000 - 20 = 980. Period 7 counts from the hour: tick 3599 prepares
  // second 0 (0 % 7 == 0), tick 6 prepares second 7.
  const Case cases[] = {
      {"every second", 0, 1, 0, 100, 0, 100, 0},
      {"every second, 250 ms late, 30 ms long", 0, 1, 250, 30, 17, 30, 250},
      {"every second, 20 ms early", 0, 1, -20, 100, 0, 100, 980},
      {"every minute: tick of second 59", 1, 1, 0, 100, 59, 100, 0},
      {"every minute: not in second 58", 1, 1, 0, 100, 58, 0, 0},
      {"every minute 20 ms early: in the second before, at 980 ms", 1, 1, -20, 100, 58, 100, 980},
      {"every minute 20 ms early: not in second 59", 1, 1, -20, 100, 59, 0, 0},
      {"every hour", 2, 1, 0, 500, 3599, 500, 0},
      {"every hour: not at a minute", 2, 1, 0, 500, 59, 0, 0},
      {"every hour 1 ms early", 2, 1, -1, 500, 3598, 500, 999},
      {"period 15: second 15", 3, 15, 0, 100, 14, 100, 0},
      {"period 15: not second 16", 3, 15, 0, 100, 15, 0, 0},
      {"period 7: counted in the hour, second 0", 3, 7, 0, 100, 3599, 100, 0},
      {"period 7: second 7", 3, 7, 0, 100, 6, 100, 0},
      {"period 7: not second 6", 3, 7, 0, 100, 5, 0, 0},
      {"period 0 is taken as 1", 3, 0, 0, 100, 1234, 100, 0},
      {"unknown type: no pulse", 9, 1, 0, 100, 59, 0, 0},
  };
  // Only the pulse fields change per case; the mode and the channel's other state carry over
  // between cases.
  channel_.stConfig.byMode = TC_MODE_PULSE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_.stConfig.byPulseType = c.type;
    channel_.stConfig.lPulsePeriod = c.period;
    channel_.stConfig.lCorrection = c.correction;
    channel_.stConfig.lPulseTime = c.pulseTime;
    EXPECT_EQ(Tick(kHour + c.tick), Pulse(c.length, c.position));
  }
}

TEST_F(TimeChannelTest, FrequencyModeWritesTheDividerAndTheFrequencyBit) {
  struct Case {
    uint32_t frequency;
    std::vector<RegWrite> writes;
  };
  // The divider is 20,000,000 / frequency, truncated: 1000 Hz gives 20000, 3 Hz gives 6666666, 10
  // MHz gives 2.
  const Case cases[] = {
      {1000, {{kFpgaRegOut1Frequency, 20000}, {kFpgaRegTC1Mode, TC_MODE_FREQUENCY | TC_MODE_FREQUENCY_BIT}}},
      {3, {{kFpgaRegOut1Frequency, 6666666}, {kFpgaRegTC1Mode, TC_MODE_FREQUENCY | TC_MODE_FREQUENCY_BIT}}},
      {10000000, {{kFpgaRegOut1Frequency, 2}, {kFpgaRegTC1Mode, TC_MODE_FREQUENCY | TC_MODE_FREQUENCY_BIT}}},
      // 0 switches the frequency output off and leaves the divider.
      {0, {{kFpgaRegTC1Mode, TC_MODE_FREQUENCY}}},
  };
  channel_.stConfig.byMode = TC_MODE_FREQUENCY;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    channel_.stConfig.lFrequency = c.frequency;
    // Every second the same.
    EXPECT_EQ(Tick(kHour), c.writes);
    // A second tick repeats the same writes, so they are made every second, not only when a
    // setting changes.
    EXPECT_EQ(Tick(kHour + 1), c.writes);
  }
  // After every case the FPGA holds the last case's mode without the frequency bit, and the
  // divider from the 10 MHz case, since the 0 Hz case writes none.
  const sim::FpgaInfo fpga = sim::ReadFpga(board());
  EXPECT_EQ(fpga.registers[kFpgaRegTC1Mode], TC_MODE_FREQUENCY);
  EXPECT_EQ(fpga.registers[kFpgaRegOut1Frequency], 2);  // the last divider written
}

TEST_F(TimeChannelTest, OffWritesNoPulseAndClearsAlarm9) {
  channel_.stConfig.byMode = TC_MODE_OFF;
  // Both alarms are raised first so that the test can show which one the off mode clears.
  SetAlarm(stAlarm, ALARM_TC1_SEASON);
  SetAlarm(stAlarm, ALARM_DCF_OUT_SEASON);
  EXPECT_EQ(Tick(kHour + 58), Pulse(0, 0));
  EXPECT_FALSE(Alarm(ALARM_TC1_SEASON));
  EXPECT_TRUE(Alarm(ALARM_DCF_OUT_SEASON));  // the main output's alarm is not the channel's
}

// The DCF77 mode with a correction: the pulses of seconds 0..58 of the minute
// and the position of every write.
TEST_F(TimeChannelTest, DCFModeSendsTheMinuteAtTheCorrectedPosition) {
  struct Case {
    int32_t correction;
    // Tick that prepares the minute's first pulse; with -20 ms every pulse moves into the second
    // before, so this is second 57 and the position is 980.
    int64_t second58;  // the tick that prepares the minute from 12:35:00
    uint32_t position;
  };
  const Case cases[] = {
      {0, Utc(2026, 7, 7, 12, 34, 58), 0},
      {120, Utc(2026, 7, 7, 12, 34, 58), 120},
      {-20, Utc(2026, 7, 7, 12, 34, 57), 980},  // counted one second on
  };
  channel_.stConfig.byMode = TC_MODE_DCF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.correction);
    // A fresh minute state per case, so each correction prepares the minute from scratch.
    channel_.stMinute = tstDCFMinute{};
    channel_.stConfig.lCorrection = c.correction;
    // The tick before the minute mark prepares second 59, which carries no pulse, yet the position
    // is still written.
    EXPECT_EQ(Tick(c.second58), Pulse(0, c.position));  // second 59: no pulse
    std::vector<uint32_t> pulses;
    // The next 59 ticks give the pulses of seconds 0 to 58; their lengths, read as bits, must
    // spell the minute in CEST.
    for (int64_t t = c.second58 + 1; t < c.second58 + 60; ++t) {
      const std::vector<RegWrite> writes = Tick(t);
      ASSERT_EQ(writes.size(), 2u);
      EXPECT_EQ(writes[0].reg, kFpgaRegPulseA);
      EXPECT_EQ(writes[1], (RegWrite{kFpgaRegPulseB, c.position}));
      pulses.push_back(writes[0].value);
    }
    EXPECT_EQ(dcftest::MinuteOfPulses(pulses), kMinute1436Local);
  }
  EXPECT_FALSE(Alarm(ALARM_TC1_SEASON));
}

TEST_F(TimeChannelTest, DCFModeWithoutOffsetRaisesAlarm9AndSendsUTC) {
  channel_.stConfig.byMode = TC_MODE_DCF;
  channel_.stConfig.bySeason = dcftest::EMPTY_SLOT;
  // The season slot has no offset, so preparing the minute raises the channel's alarm and codes
  // the minute in UTC.
  Tick(Utc(2026, 7, 7, 12, 34, 58));
  EXPECT_TRUE(Alarm(ALARM_TC1_SEASON));
  EXPECT_FALSE(Alarm(ALARM_DCF_OUT_SEASON));
  std::vector<uint32_t> pulses;
  for (int64_t t = Utc(2026, 7, 7, 12, 34, 59); t < Utc(2026, 7, 7, 12, 35, 58); ++t) {
    const std::vector<RegWrite> writes = Tick(t);
    ASSERT_EQ(writes.size(), 2u);
    pulses.push_back(writes[0].value);
  }
  const std::string bits = dcftest::MinuteOfPulses(pulses);
  // The hour field reads 12, the UTC hour, not 14 as in CEST.
  EXPECT_EQ(dcftest::BcdField(bits, 29, 6), 12);
  EXPECT_EQ(bits.substr(16, 4), "0010");
  // Switched off, the channel clears its alarm.
  channel_.stConfig.byMode = TC_MODE_OFF;
  Tick(Utc(2026, 7, 7, 12, 35, 58));
  EXPECT_FALSE(Alarm(ALARM_TC1_SEASON));
}

TEST_F(TimeChannelTest, FirstStepReadsTheSettingsAndSwitchesTheFrequencyOutputOff) {
  // Mode 3 in the settings file is read as the frequency mode.
  Configure("[DCF1_OUT]\nDCF_Outmode=3\nDCF_OutCorrection=-20\nDCF_Outfrequency=500\n");
  SetORBState(ORB_STATE_CONFIGURED);
  tstTimeChannel channel;
  TimeChannelStep(channel);
  EXPECT_EQ(channel.eState, TC_RUN);
  EXPECT_EQ(channel.stConfig.byMode, TC_MODE_FREQUENCY);
  EXPECT_EQ(channel.stConfig.lCorrection, -20);
  EXPECT_EQ(channel.stConfig.lFrequency, 500u);
  // The first step writes just the mode without the frequency bit, so no frequency is sent until a
  // running second writes the divider.
  EXPECT_EQ(TakeWrites(), (std::vector<RegWrite>{{kFpgaRegTC1Mode, TC_MODE_FREQUENCY}}));
}

}  // namespace
