// DCF clocks on a clock line: the pulses start at the device clock's second
// marks and end with the end commands; the clocks read the minute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/lines/dcf_line_clocks.h"
#include "sim/lines/line_view.h"
#include "sim/tests/lines/line_fixture.h"
#include "sim/tests/receivers/dcf_test_coder.h"

namespace sim {
namespace {

class DcfLineTest : public LineFixture {
 protected:
  // The pulse of the device's second mark at true `mark_ms` as the DCF loop
  // sends it: start 500 ms before, end 95 or 195 ms after the mark. The
  // variants' start and end commands take turns.
  void Pulse(int64_t mark_ms, int bit, int turn) {
    static const int kStart[] = {7, 2, 3};
    static const int kEnd[] = {6, 4, 5};
    At(mark_ms - 500);
    Control(1, kStart[turn % 3]);
    At(mark_ms + (bit ? 195 : 95));
    Control(1, kEnd[turn % 3]);
  }
};

TEST_F(DcfLineTest, ClocksReadTheMinuteFromThePulses) {
  PutClocks(1, LineClockKind::kDcf, 2);
  // Device marks fall on true x.750. Second 58 of the minute before, then
  // the minute coding 14:02 (CEST, Tuesday 7 July 2026), then second 0 of 14:02.
  const std::vector<int> bits = CodeDcfMinute({26, 7, 7, 2, 14, 2, true, false, false});
  int64_t mark = 1750;
  Pulse(mark, 0, 0);
  mark += 2000;  // second 59: no pulse
  for (int s = 0; s <= 58; ++s, mark += 1000) Pulse(mark, bits[s], s);
  mark += 1000;
  const int64_t minute_mark = mark;
  Pulse(mark, 0, 0);
  At(minute_mark + 500);
  int64_t shown = 0;
  ASSERT_TRUE(DcfShownNs(Line(1), TrueNow(), &shown));
  EXPECT_EQ(FormatTimeOfDay(shown), "14:02:00");
  EXPECT_EQ(shown % kNsPerSec, 500 * kMs);
  const std::string text = DescribeLine(1, Line(1), TrueNow());
  EXPECT_NE(text.find("shows: 14:02:00 (2 clocks)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("minutes: 1 read, last 2026-07-07 14:02 CEST"), std::string::npos) << text;
}

// The DCF loop sends a start 500 ms before it waits for the second: a start
// just after a mark is meant for the next one (unlike a single impulse).
TEST_F(DcfLineTest, AStartJustAfterAMarkWaitsForTheNextMark) {
  PutClocks(1, LineClockKind::kDcf, 1);
  const int kStart[] = {7, 2, 3};
  const int kEnd[] = {6, 4, 5};
  int64_t mark = 2750;
  for (int turn = 0; turn < 3; ++turn, mark += 2000) {
    At(mark - 1000 + 30);  // 30 ms after the device's mark before
    Control(1, kStart[turn]);
    At(mark + 95);
    Control(1, kEnd[turn]);
    const LineRecord line = Line(1);
    ASSERT_EQ(line.pulse_total, static_cast<uint64_t>(turn + 1)) << turn;
    EXPECT_EQ(line.pulses[turn].start_ns, kLineStart + mark * kMs) << turn;
    EXPECT_EQ(line.pulses[turn].length_ms, 95) << turn;
  }
}

TEST_F(DcfLineTest, PulsesOfAnOpenLineDoNotReachTheClocks) {
  PutClocks(1, LineClockKind::kDcf, 1);
  ASSERT_EQ(SetLineWiring(board(), 1, LineWiring::kOpen), 0);
  Pulse(1750, 1, 0);
  EXPECT_EQ(Line(1).pulse_total, 0u);
  ASSERT_EQ(SetLineWiring(board(), 1, LineWiring::kOk), 0);
  Pulse(2750, 1, 0);
  const LineRecord line = Line(1);
  ASSERT_EQ(line.pulse_total, 1u);
  EXPECT_EQ(line.pulses[0].length_ms, 195);
  EXPECT_EQ(line.pulses[0].start_ns, kLineStart + 2750 * kMs);
}

}  // namespace
}  // namespace sim
