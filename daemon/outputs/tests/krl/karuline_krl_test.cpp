// A KRL line's state machine on the simulated board: switch-on, the
// telegrams in their order, the time message timed by the driver's status,
// the switching programs' telegrams, the driver error and the time-zone
// alarm.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "daemon/hw/hw_gpio.h"
#include "daemon/outputs/karuline_thread.h"
#include "daemon/outputs/krl_message.h"
#include "daemon/outputs/krl_tele.h"
#include "daemon/outputs/tests/krl/krl_fixture.h"
#include "src/orb_util/season_types.h"

namespace {

using krltest::Control;
using krltest::EMPTY_SLOT;

constexpr int64_t kT0 = 1783427700;  // 2026-07-07 12:35:00 UTC, 14:35 summer time

std::vector<uint8_t> SentBytes(const uint8_t* message) {
  uint8_t telegram[KRL_TELE_SIZE];
  PrepKRLTele(message, telegram);
  std::vector<uint8_t> sent(KRL_TELE_SIZE);
  sent[0] = 1;
  for (size_t i = 1; i < KRL_TELE_SIZE; ++i) sent[i] = telegram[i - 1];
  return sent;
}

// A local time of 7 July 2026 (a Tuesday) as broken down for the messages.
tm Local(int hour, int minute, int second) {
  tm local{};
  local.tm_year = 126;
  local.tm_mon = 6;
  local.tm_mday = 7;
  local.tm_wday = 2;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return local;
}

class KrlLineThreadTest : public krltest::KrlTest {
 protected:
  void Begin(const std::string& line1, uint32_t state = ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET) {
    ConfigureLines("[LINE_1]\nLine_Type=0\nLine_Mode=1\nLine_AlarmCurrent=300\n" + line1);
    SetDeviceTime(kT0 + 20);
    SetORBState(state);
    KarulineStep(line_);  // Start
    ASSERT_EQ(line_.eStep, KRL_SWITCH_ON);
    SetStatus(40, 0, kT0 + 20, 800000);
    KarulineStep(line_);  // switch on
    ASSERT_EQ(line_.eStep, KRL_WAIT);
  }
  // One telegram cycle: the wait, the send (the driver then at cell 75) and
  // the status read (cell 26 with the time stamp); the telegram written.
  std::vector<uint8_t> Cycle(int64_t seconds, int64_t micros) {
    EXPECT_EQ(line_.eStep, KRL_WAIT);
    KarulineStep(line_);
    EXPECT_EQ(line_.eStep, KRL_SEND);
    SetStatus(75, 0, seconds, micros);
    KarulineStep(line_);
    EXPECT_EQ(line_.eStep, KRL_STATUS);
    SetStatus(26, 0, seconds, micros);
    KarulineStep(line_);
    EXPECT_EQ(line_.eStep, KRL_WAIT);
    return LastTelegram();
  }
  std::vector<uint8_t> NoTime() {
    uint8_t m[KRL_MESSAGE_SIZE];
    PrepKRLNoTimeBuf(m);
    return SentBytes(m);
  }

  tstKaruline line_{1};
};

TEST_F(KrlLineThreadTest, SwitchOnThenFiveClockConfigurationsThenTheTime) {
  Begin("[KARULINE_1]\nKRL_ClockFunktion=1\nKRL_ClockSecFunktion=2\nLine_Season=81\n[LINE_1]\nLine_Season=81\n");
  EXPECT_EQ(LastControl(), (Control{1, 1, 300 / 7}));
  EXPECT_EQ(sim::GetGpio(board(), 40), 1);
  uint8_t config[KRL_MESSAGE_SIZE];
  PrepClockConfigCmdBuf(line_.stConfig, config);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Cycle(kT0 + 21, 0), SentBytes(config)) << "telegram " << i;
  // the status read after the fifth times the sixth telegram: cell 26 at 12:35:22.5; the
  // clocks take it 3.96 s - 26 cells later, at 12:35:25.94 UTC = 14:35:25.94 local
  EXPECT_EQ(Cycle(kT0 + 22, 500000), SentBytes(config));
  const std::vector<uint8_t> sent = Cycle(kT0 + 24, 500000);
  uint8_t time[KRL_MESSAGE_SIZE];
  PrepKRLTimeBuf(Local(14, 35, 25), 94, line_.stConfig, SEASON_STATUS_SUMMER, time);
  EXPECT_EQ(sent, SentBytes(time));
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_RUN);
  EXPECT_EQ(Long(OFS_LINFO1_TIME), kT0 + 24);  // the reference time less a second
  EXPECT_FALSE(Alarm(12));
  EXPECT_FALSE(Alarm(13));
}

TEST_F(KrlLineThreadTest, WithoutTimeOrWithoutOffsetTheNoTimeMessage) {
  Begin("Line_Season=81\n", ORB_STATE_CONFIGURED);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Cycle(kT0 + 22, 0), NoTime());
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_NO_TIME);
  EXPECT_EQ(Long(OFS_LINFO1_TIME), 0);
  EXPECT_FALSE(Alarm(13));
  // the time set, but the entry has no offset: after the clock configurations the no-time
  // message with the time-zone alarm
  SetORBState(ORB_STATE_TIME_SET);
  ConfigureLines("[LINE_1]\nLine_Type=0\nLine_Mode=1\nLine_AlarmCurrent=300\nLine_Season=" +
                 std::to_string(EMPTY_SLOT) + "\n");
  RaiseConfigChanged(CFG_CHANGED_LINE1);
  KarulineStep(line_);
  ASSERT_EQ(line_.eStep, LINE_START);
  ASSERT_TRUE(StepUntil(line_, [&] { return line_.eStep == KRL_WAIT; }));
  ASSERT_EQ(line_.stConfig.byLineSeason, EMPTY_SLOT);
  for (int i = 0; i < 5; ++i) Cycle(kT0 + 22, 0);
  EXPECT_EQ(Cycle(kT0 + 24, 0), NoTime());
  EXPECT_TRUE(Alarm(13));
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_NO_TIME);
  EXPECT_EQ(Long(OFS_LINFO1_TIME), 0);
}

TEST_F(KrlLineThreadTest, SwitchingTelegramsWhenTheLineCarriesThem) {
  Begin("Line_Season=81\n[KARULINE_1]\nKRL_Switch=1\n");
  for (int i = 0; i < 5; ++i) Cycle(kT0 + 22, 0);
  // a queued switch command goes first
  FillSwitchCMD(&SwitchCmdFifo(1), 40, SWITCH_CMD_ON);
  const uint8_t command[KRL_MESSAGE_SIZE] = {0x00, 0x04, 72, 192, 0, 0};
  EXPECT_EQ(Cycle(kT0 + 24, 0), SentBytes(command));
  // then the channel states of the coming minute, six telegrams
  uint8_t set[CHANNEL_SET_LEN] = {0x81, 0, 0, 0, 0, 0, 0, 0x80};
  StoreChannelSet(stChannelStateNext, set);
  SendSwitchTel(1).store(6, std::memory_order_release);
  for (int k = 6; k >= 1; --k) {
    uint8_t state[KRL_MESSAGE_SIZE];
    PrepChannelState(k, set, state);
    EXPECT_EQ(Cycle(kT0 + 26, 0), SentBytes(state)) << "k = " << k;
  }
  EXPECT_EQ(SendSwitchTel(1).load(), 0);
  EXPECT_EQ(SendSwitchTel(2).load(), 0);
  // nothing pending: the time
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_OFF);
  // timed by the last channel-state cycle's status: 12:35:26.0 + 3.96 s - 26 cells
  uint8_t time[KRL_MESSAGE_SIZE];
  PrepKRLTimeBuf(Local(14, 35, 29), 44, line_.stConfig, SEASON_STATUS_SUMMER, time);
  EXPECT_EQ(Cycle(kT0 + 40, 0), SentBytes(time));
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_RUN);
}

TEST_F(KrlLineThreadTest, DriverErrorSwitchesTheLineOffAndOnAgain) {
  Begin("Line_Season=81\n");
  Cycle(kT0 + 22, 0);
  KarulineStep(line_);
  KarulineStep(line_);
  SetStatus(26, 0x1, kT0 + 24, 0);  // line 1 short-circuited
  KarulineStep(line_);              // the status read
  ASSERT_EQ(line_.eStep, KRL_WAIT);
  KarulineStep(line_);
  EXPECT_TRUE(Alarm(12));
  EXPECT_EQ(LastControl(), (Control{1, 0, 300 / 7}));
  EXPECT_EQ(sim::GetGpio(board(), 40), 1);  // pulled low for 40 ms, then high again
  ASSERT_EQ(line_.eStep, KRL_SWITCH_ON);
  // line 2's error flag is not this line's
  SetStatus(40, 0x2, kT0 + 26, 0);
  KarulineStep(line_);
  EXPECT_EQ(LastControl(), (Control{1, 1, 300 / 7}));
  Cycle(kT0 + 28, 0);
  EXPECT_FALSE(Alarm(12));  // cleared by the next good cycle
}

TEST_F(KrlLineThreadTest, BitNumberNotChangingSwitchesOnAgain) {
  Begin("Line_Season=81\n");
  Cycle(kT0 + 22, 0);
  KarulineStep(line_);
  KarulineStep(line_);              // the telegram written, cell 26 noted
  KarulineStep(line_);              // the status read: still cell 26
  ASSERT_EQ(line_.eStep, KRL_WAIT);
  const size_t before = Controls();
  KarulineStep(line_);
  EXPECT_EQ(Controls(), before + 1);
  EXPECT_EQ(LastControl(), (Control{1, 1, 300 / 7}));
  EXPECT_TRUE(Logged("P_Karuline : Bit nbr not changing"));
}

TEST_F(KrlLineThreadTest, LineOffSendsCommandZero) {
  ConfigureLines("[LINE_1]\nLine_Type=0\nLine_Mode=0\n");
  SetORBState(ORB_STATE_CONFIGURED);
  KarulineStep(line_);
  KarulineStep(line_);
  EXPECT_EQ(line_.eStep, KRL_SWITCH_ON);
  EXPECT_EQ(LastControl()[1], LINE_CMD_OFF);
  EXPECT_EQ(Byte(OFS_LINFO1_STATE), LINE_STATE_OFF);
}

TEST_F(KrlLineThreadTest, ChangeBitRestartsFromStartClearingBothAlarms) {
  Begin("Line_Season=81\n");
  SetAlarm(stAlarm, 12);
  SetAlarm(stAlarm, 13);
  SetAlarm(stAlarm, 14);
  RaiseConfigChanged(CFG_CHANGED_LINE2);
  KarulineStep(line_);
  EXPECT_NE(line_.eStep, LINE_START);  // not this line's bit
  RaiseConfigChanged(CFG_CHANGED_LINE1);
  KarulineStep(line_);
  EXPECT_EQ(line_.eStep, LINE_START);
  EXPECT_FALSE(Alarm(12));
  EXPECT_FALSE(Alarm(13));
  EXPECT_TRUE(Alarm(14));
  KarulineStep(line_);
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_LINE1));
  EXPECT_EQ(line_.byClockConfig, KRL_CLOCK_CONFIG_AT_START);
}

TEST_F(KrlLineThreadTest, FailedStatusReadEndsTheThread) {
  Begin("Line_Season=81\n");
  KarulineStep(line_);
  KarulineStep(line_);
  ASSERT_EQ(line_.eStep, KRL_STATUS);
  driver_->failRead = true;
  KarulineStep(line_);
  EXPECT_EQ(line_.eStep, LINE_ENDED);
  EXPECT_TRUE(Logged("P_Karuline : I/O-Error @ KRL_SIGNAL_DEVICE, operation read"));
}

TEST_F(KrlLineThreadTest, CurrentBudgetOfTwoKRLLines) {
  ConfigureLines(
      "[LINE_1]\nLine_Type=0\nLine_Mode=0\nLine_AlarmCurrent=400\n"
      "[LINE_2]\nLine_Type=0\nLine_Mode=0\nLine_AlarmCurrent=400\n");
  SetORBState(ORB_STATE_CONFIGURED);
  KarulineStep(line_);
  EXPECT_EQ(Word(OFS_LINE1_ALCURRENT), 300);
  EXPECT_EQ(Byte(OFS_LINE1_CHANGED), 1);
  EXPECT_TRUE(Logged("P_Karuline : Alarm current too high line 1"));
  tstKaruline line2(2);
  KarulineStep(line2);
  EXPECT_EQ(Word(OFS_LINE2_ALCURRENT), 400);
  EXPECT_EQ(Byte(OFS_LINE2_CHANGED), 0);
  EXPECT_FALSE(Logged("P_Karuline : Alarm current too high line 2"));
}

// The message bytes of a telegram as written (line, cells 0-95).
std::vector<uint8_t> MessageOf(const std::vector<uint8_t>& sent) {
  std::vector<uint8_t> message(KRL_MESSAGE_SIZE);
  for (int g = 0; g < 8; ++g) {
    for (int i = 0; i < 6; ++i) {
      const int cell = 8 + 7 * g + i;
      if ((sent[1 + cell / 8] >> (cell % 8) & 1) != 0) message[i] = static_cast<uint8_t>(message[i] | 0x80 >> g);
    }
  }
  return message;
}

// The six 7-bit values of a world-time message.
std::vector<int> Unpack(const uint8_t* m) {
  uint64_t packed = m[0] & 0x3u;
  for (int i = 1; i < 6; ++i) packed = packed << 8 | m[i];
  std::vector<int> values;
  for (int i = 0; i < 6; ++i) values.push_back(static_cast<int>(packed >> (7 * (5 - i)) & 0x7f));
  return values;
}

TEST_F(KrlLineThreadTest, WorldTimeAtTheMinuteAndClockConfigurationEveryTenthMinute) {
  Begin("Line_Season=81\n[KARULINE_1]\nKRL_WorldTime=1\nKRL_TZ_Entry01=81\nKRL_TZ_Entry07=" +
        std::to_string(EMPTY_SLOT) + "\n");
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> messages;
  while (NowSeconds() < kT0 + 320) {
    const int64_t now = NowSeconds();
    messages.emplace_back(now, MessageOf(Cycle(now, 0)));
  }
  const std::vector<uint8_t> config = {0x00, 0x06, 1, 0, 0x00, 0xFF};
  int configs = 0;
  int worlds = 0;
  for (size_t n = 0; n < messages.size(); ++n) {
    const int64_t at = messages[n].first;
    const std::vector<uint8_t>& m = messages[n].second;
    if (m == config) {
      ++configs;
      // five at the start, then at 12:40:00-12:40:01 (sent in the cycle after)
      if (configs > 5) {
        EXPECT_EQ((at - kT0) / 60, 5) << "configuration at " << at - kT0;
      }
      continue;
    }
    if ((m[0] & 0xC4) != 0xC4) continue;
    // world time: four messages, sent after the minute began, offsets at the next minute
    const int counter = KRL_WORLD_TIME_TELEGRAMS - (worlds % 4);
    uint8_t expected[KRL_MESSAGE_SIZE];
    PrepWorldTimeTele(counter, 81, line_.stConfig.abyKRLTZTable, (at / 60 + 1) * 60, expected);
    EXPECT_EQ(m, std::vector<uint8_t>(expected, expected + KRL_MESSAGE_SIZE)) << "world time at " << at - kT0;
    EXPECT_LT(at % 60, 15) << at - kT0;
    ++worlds;
  }
  EXPECT_EQ(configs, 6);
  EXPECT_EQ(worlds, 4 * 5);  // minutes 12:36 to 12:40
  // Z0 = -8 quarter hours (own offset +2 h), Z1 = +8; entry 7 (message 1's second) without offset
  uint8_t first[KRL_MESSAGE_SIZE];
  PrepWorldTimeTele(4, 81, line_.stConfig.abyKRLTZTable, kT0 + 120, first);
  EXPECT_EQ(Unpack(first), (std::vector<int>{0x78, 0x08, 0, 0, 0, 0}));
  uint8_t second[KRL_MESSAGE_SIZE];
  PrepWorldTimeTele(3, 81, line_.stConfig.abyKRLTZTable, kT0 + 120, second);
  EXPECT_EQ(Unpack(second), (std::vector<int>{0x78, 0, 0x40, 0, 0, 0}));
  EXPECT_EQ(second[0] & 0xFC, 0xD4);
}

TEST_F(KrlLineThreadTest, EndOfTheThreadSwitchesTheLineOff) {
  ConfigureLines("[LINE_1]\nLine_Type=0\nLine_Mode=1\n");
  std::atomic<bool> run{false};
  RunKarulineLoop(2, run);
  EXPECT_EQ(LastControl()[0], 2);
  EXPECT_EQ(LastControl()[1], LINE_CMD_OFF);
}

}  // namespace
