// The line current the driver puts into the A/D inputs and its error flags:
// by the number and kind of clocks, short-circuited and open lines, and the
// limit of the start command.
#include <gtest/gtest.h>

#include "sim/lines/line_current.h"
#include "sim/tests/lines/line_fixture.h"

namespace sim {
namespace {

class LineCurrentTest : public LineFixture {
 protected:
  // The current the daemon's filter converges to from the A/D input.
  double AdcMa(int line) {
    const int raw = GetAdc(board(), line == 1 ? 3 : 1);
    EXPECT_GE(raw, 1);
    return raw * 0.45166015625 * 0.6167567567567568 - 10;
  }
};

TEST_F(LineCurrentTest, CurrentAndErrorFlagsByLineState) {
  struct Case {
    const char* what;
    int line;
    LineClockKind kind;
    uint32_t clocks;
    int command;  // 1 KRL on, 4 catch-up impulse, 7 DCF pulse
    int parameter;
    LineWiring wiring;
    double current_ma;
    uint8_t flags;
  } cases[] = {
      {"krl", 1, LineClockKind::kKrl, 4, 1, 50, LineWiring::kOk, 4 * kKrlClockMa, 0},
      {"krl over its limit", 1, LineClockKind::kKrl, 64, 1, 20, LineWiring::kOk, 64 * kKrlClockMa, 1},
      {"krl short", 1, LineClockKind::kKrl, 4, 1, 100, LineWiring::kShort, kShortCircuitMa, 1},
      {"krl open", 1, LineClockKind::kKrl, 4, 1, 100, LineWiring::kOpen, 0, 0},
      {"impulse", 2, LineClockKind::kImpulse, 3, 4, 10, LineWiring::kOk, 3 * kImpulseClockMa, 0},
      {"impulse over its limit", 2, LineClockKind::kImpulse, 10, 4, 10, LineWiring::kOk, 10 * kImpulseClockMa, 2},
      {"impulse short", 2, LineClockKind::kImpulse, 3, 4, 100, LineWiring::kShort, kShortCircuitMa, 2},
      {"dcf armed", 2, LineClockKind::kDcf, 6, 7, 50, LineWiring::kOk, 6 * kDcfClockMa, 0},
  };
  for (const Case& c : cases) {
    PutClocks(c.line, c.kind, c.clocks);
    ASSERT_EQ(SetLineWiring(board(), c.line, c.wiring), 0);
    Control(c.line, c.command, c.parameter);
    EXPECT_NEAR(AdcMa(c.line), c.current_ma, 0.3) << c.what;
    EXPECT_EQ(Status()[1], c.flags) << c.what;
    Control(c.line, c.command == 1 ? 0 : 6);  // not driven: no current, no error
    EXPECT_NEAR(AdcMa(c.line), 0, 0.3) << c.what;
    EXPECT_EQ(Status()[1], 0) << c.what;
  }
}

TEST_F(LineCurrentTest, AShortOnOneLineFlagsThatLineOnly) {
  PutClocks(1, LineClockKind::kKrl, 2);
  PutClocks(2, LineClockKind::kKrl, 2);
  Control(1, 1, 50);
  Control(2, 1, 50);
  ASSERT_EQ(SetLineWiring(board(), 2, LineWiring::kShort), 0);
  EXPECT_EQ(Status()[1], 2);
  EXPECT_NEAR(AdcMa(2), kShortCircuitMa, 0.3);
  EXPECT_NEAR(AdcMa(1), 2 * kKrlClockMa, 0.3);
  ASSERT_EQ(SetLineWiring(board(), 2, LineWiring::kOk), 0);
  EXPECT_EQ(Status()[1], 0);
  EXPECT_NEAR(AdcMa(2), 2 * kKrlClockMa, 0.3);
}

}  // namespace
}  // namespace sim
