// KRL clocks behind the signal device: the telegram cycles of the driver,
// the instant at which the clocks take a telegram, the status, dropped
// telegrams, and what the clocks do with channel states, switch commands
// and signal functions.
#include <gtest/gtest.h>

#include <string>

#include "sim/lines/krl_clocks.h"
#include "sim/lines/line_view.h"
#include "sim/receivers/civil_time.h"
#include "sim/tests/lines/line_fixture.h"

namespace sim {
namespace {

constexpr int64_t kCycleMs = 1980;

int64_t LocalNs(int hour, int minute, int second, int ms) {
  return UtcSecondsOf(2026, 7, 7, hour, minute, second) * kNsPerSec + ms * kMs;
}

class KrlLineTest : public LineFixture {
 protected:
  void SetUp() override {
    LineFixture::SetUp();
    PutClocks(1, LineClockKind::kKrl, 4);
    At(0);
    Control(1, 1, 50);  // cycle 0 begins now
  }
  // What the clocks show, -1 for none.
  int64_t Shown(int line = 1) {
    int64_t local = 0;
    return KrlShownNs(Line(line), TrueNow(), &local) ? local : -1;
  }
  std::string Channels() {
    const std::string text = DescribeLine(1, Line(1), TrueNow());
    const size_t at = text.find("channels on:");
    return text.substr(at, text.find('\n', at) - at);
  }
};

TEST_F(KrlLineTest, ATelegramIsTakenAtTheEndOfTheCycleAfterItsWrite) {
  At(500);
  const std::array<uint8_t, 10> status = Status();
  EXPECT_EQ(status[0], 25);  // cell 25 of cycle 0
  EXPECT_EQ(status[1], 0);
  // The device's time of the read: 12:00:00.750.
  EXPECT_EQ(status[2] | status[3] << 8 | status[4] << 16 | static_cast<uint32_t>(status[5]) << 24, 1783425600u);
  EXPECT_EQ(status[6] | status[7] << 8 | status[8] << 16 | status[9] << 24, 750000);
  // "This is the time at the end of the next cycle": 14:00:03.96 local at 3960 ms.
  Send(1, TestTimeMessage(2026, 7, 7, 2, 14, 0, 3, 96, true));
  At(2 * kCycleMs - 10);
  EXPECT_EQ(Shown(), -1);
  At(2 * kCycleMs + 10);
  EXPECT_EQ(Shown(), LocalNs(14, 0, 3, 970));
  At(10000);
  EXPECT_EQ(Shown(), LocalNs(14, 0, 10, 0));
  EXPECT_EQ(Line(1).kind_counts[static_cast<int>(KrlKind::kTime)], 1u);
}

TEST_F(KrlLineTest, TheLastWriteBeforeTheCycleWinsAndACycleWithoutWriteSendsNothing) {
  At(100);
  Send(1, {0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF});  // overwritten
  At(kCycleMs - 20);
  Send(1, TestTimeMessage(2026, 7, 7, 2, 14, 0, 3, 96, true));
  At(kCycleMs + 20);  // cycle 1 sends the time: this one goes in cycle 2
  Send(1, {0x00, 0x06, 0x01, 0x03, 0x00, 0xFF});
  At(3 * kCycleMs - 10);
  EXPECT_EQ(Shown(), LocalNs(14, 0, 5, 930));
  EXPECT_EQ(Line(1).kind_counts[static_cast<int>(KrlKind::kConfig)], 0u);
  At(10 * kCycleMs);
  const LineRecord line = Line(1);
  EXPECT_EQ(line.kind_counts[static_cast<int>(KrlKind::kNoTime)], 0u);
  EXPECT_EQ(line.kind_counts[static_cast<int>(KrlKind::kTime)], 1u);
  EXPECT_EQ(line.kind_counts[static_cast<int>(KrlKind::kConfig)], 1u);
  EXPECT_EQ(line.config[0], 1);
  EXPECT_EQ(line.config[1], 3);
  EXPECT_EQ(line.last_kind, static_cast<uint8_t>(KrlKind::kConfig));
}

TEST_F(KrlLineTest, ATelegramWithAWrongCheckBitIsDroppedAndCounted) {
  At(100);
  Send(1, TestTimeMessage(2026, 7, 7, 2, 14, 0, 3, 96, true));
  At(kCycleMs + 100);
  KrlCellArray cells = TestKrlCells(TestTimeMessage(2026, 7, 7, 2, 15, 0, 5, 94, true));
  const int check_cell = 8 + 10 * 7 + 3;  // check bit 2 of byte 3
  cells[check_cell / 8] = static_cast<uint8_t>(cells[check_cell / 8] ^ (1 << (check_cell % 8)));
  SendCells(1, cells);
  At(4 * kCycleMs);
  const LineRecord line = Line(1);
  EXPECT_EQ(line.bad_telegrams, 1u);
  EXPECT_EQ(line.kind_counts[static_cast<int>(KrlKind::kTime)], 1u);
  EXPECT_EQ(Shown(), LocalNs(14, 0, 3, 960) + (4 - 2) * kCycleMs * kMs);  // still the first time
  const std::string text = DescribeLine(1, line, TrueNow());
  EXPECT_NE(text.find("telegrams: 1 good, 1 bad, last time\n"), std::string::npos) << text;
}

TEST_F(KrlLineTest, SwitchingOffCutsTheTelegramBeingSentAndOffLinesSendNothing) {
  At(100);
  Send(1, TestTimeMessage(2026, 7, 7, 2, 14, 0, 3, 96, true));
  At(kCycleMs + 500);  // being sent
  Control(1, 0);
  Send(1, TestTimeMessage(2026, 7, 7, 2, 14, 0, 9, 0, true));
  At(5 * kCycleMs);
  EXPECT_EQ(Shown(), -1);
  EXPECT_EQ(Line(1).kind_counts[static_cast<int>(KrlKind::kTime)], 0u);
  EXPECT_EQ(Status()[0], 0);
  // Switched on again, the cycles count from then.
  Control(1, 1, 50);
  SleepTrue(200 * kMs);
  EXPECT_EQ(Status()[0], 10);
}

TEST_F(KrlLineTest, ChannelStatesTakeOverAtTheClocksNextMinuteSwitchCommandsAtOnce) {
  // 14:00:30.00 at the end of cycle 1: the clocks' next minute is 30 s later.
  At(100);
  Send(1, TestTimeMessage(2026, 7, 7, 2, 14, 0, 30, 0, true));
  const int64_t minute_ms = 2 * kCycleMs + 30000;
  // Channels 3, 17, 40, 50 and 64 for the coming minute, in six telegrams.
  const std::array<uint8_t, 8> set = {0x04, 0x00, 0x01, 0x00, 0x80, 0x00, 0x02, 0x80};
  int64_t cycle = 1;
  for (int k = 6; k >= 1; --k, ++cycle) {
    At(cycle * kCycleMs + 100);
    Send(1, TestChannelStateMessage(k, set));
  }
  // A signal function: channel 5 for 10 s from the next minute; then
  // channel 50 on at once and channel 3 off at once.
  At(cycle++ * kCycleMs + 100);
  Send(1, {0x00, 0x04, 5, 10, 0, 0});
  At(cycle++ * kCycleMs + 100);
  Send(1, {0x00, 0x04, TestSentChannel(50), 192, 0, 0});
  At((cycle + 1) * kCycleMs + 10);
  EXPECT_EQ(Channels(), "channels on: 50");
  At(minute_ms - 10);
  EXPECT_EQ(Channels(), "channels on: 50");
  At(minute_ms + 10);
  EXPECT_EQ(Channels(), "channels on: 3 5 17 40 50 64");
  At(minute_ms + 10000 + 10);
  EXPECT_EQ(Channels(), "channels on: 3 17 40 50 64");
  At(minute_ms + 12000);
  const int64_t write_cycle = (minute_ms + 12000) / kCycleMs;
  Send(1, {0x00, 0x04, 3, 128, 0, 0});
  At((write_cycle + 2) * kCycleMs + 10);
  EXPECT_EQ(Channels(), "channels on: 17 40 50 64");
  const LineRecord line = Line(1);
  EXPECT_EQ(line.kind_counts[static_cast<int>(KrlKind::kChannelState)], 6u);
  EXPECT_EQ(line.kind_counts[static_cast<int>(KrlKind::kSignal)], 1u);
  EXPECT_EQ(line.kind_counts[static_cast<int>(KrlKind::kSwitch)], 2u);
}

TEST_F(KrlLineTest, NoTimeMessageBlanksTheClocks) {
  At(100);
  Send(1, TestTimeMessage(2026, 7, 7, 2, 14, 0, 3, 96, true));
  At(kCycleMs + 100);
  Send(1, {0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF});
  At(2 * kCycleMs + 100);
  EXPECT_NE(Shown(), -1);
  At(3 * kCycleMs + 100);
  EXPECT_EQ(Shown(), -1);
  const std::string text = DescribeLine(1, Line(1), TrueNow());
  EXPECT_NE(text.find("shows: --:--:-- (4 clocks)\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace sim
