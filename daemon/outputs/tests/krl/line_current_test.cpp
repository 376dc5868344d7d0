// The measured line current and the current budget of the two lines.
#include <gtest/gtest.h>

#include <string>

#include "daemon/outputs/line_current.h"
#include "sim/board/driver_devices.h"
#include "sim/testing/sim_root.h"

namespace {

constexpr uint8_t kDCF = 2;

TEST(LineBudgetTest, TwoLinesOnOneSupply) {
  struct Case {
    const char* what;
    uint8_t ownType;
    uint16_t own;
    uint8_t otherType;
    uint16_t other;
    uint16_t allowed;
  };
  const Case cases[] = {
      {"two KRL lines of 400: the first lowers to 300", LINE_TYPE_KRL, 400, LINE_TYPE_KRL, 400, 300},
      {"the other then finds 700 and keeps 400", LINE_TYPE_KRL, 400, LINE_TYPE_KRL, 300, 400},
      {"KRL beside impulse: the impulse current counts / 1.429", LINE_TYPE_KRL, 400, LINE_TYPE_IMPULSE, 428, 400},
      {"KRL beside impulse, too much", LINE_TYPE_KRL, 500, LINE_TYPE_IMPULSE, 500, 350},
      {"KRL beside DCF counts in full", LINE_TYPE_KRL, 400, kDCF, 429, 271},
      {"impulse beside KRL: the KRL current counts * 1.429", LINE_TYPE_IMPULSE, 500, LINE_TYPE_KRL, 300, 500},
      {"impulse beside KRL, too much", LINE_TYPE_IMPULSE, 600, LINE_TYPE_KRL, 300, 571},
      {"impulse beside DCF: limit 1000", LINE_TYPE_IMPULSE, 600, kDCF, 500, 500},
      {"DCF beside impulse within 1000", kDCF, 500, LINE_TYPE_IMPULSE, 500, 500},
      {"the other takes it all", LINE_TYPE_KRL, 100, LINE_TYPE_KRL, 900, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineCurrentBudget(c.ownType, c.own, c.otherType, c.other), c.allowed) << c.what;
  }
}

class LineCurrentInputTest : public sim::SimRootTest {};

TEST_F(LineCurrentInputTest, FiltersTheLinesInput) {
  EXPECT_STREQ(LineCurrentInput(1), "/dev/adc3");
  EXPECT_STREQ(LineCurrentInput(2), "/dev/adc1");
  // Before the ADC channels are laid out, reading fails with -1 and leaves the passed current
  // untouched.
  if (sim::GetAdc(board(), 3) < 0) {
    float current = 7.0f;
    EXPECT_EQ(ReadLineCurrent(1, current), -1);  // no input node
    EXPECT_EQ(current, 7.0f);
  }
  ASSERT_EQ(sim::LayoutAdc(board()), 0);
  struct Case {
    int line;
    int channel;
    int raw;
    float before;
    float after;
  };
  // Each case expects the mean of the previous value and raw * k - 10, so raw 1000 from 0 gives
  // (278.56 - 10) / 2 ≈ 134.3. Raw 0 and 4095 leave the value unchanged, yet the read still
  // returns 0.
  const float k = 0.45166015625f * 0.6167567567567568f;
  const Case cases[] = {
      {1, 3, 1000, 0.0f, (1000 * k - 10) * 0.5f},
      {2, 1, 2000, 100.0f, (100 + 2000 * k - 10) * 0.5f},
      {1, 3, 4094, 50.0f, (50 + 4094 * k - 10) * 0.5f},
      {1, 3, 0, 42.0f, 42.0f},     // out of range: unchanged
      {2, 1, 4095, 42.0f, 42.0f},  // out of range: unchanged
  };
  for (const Case& c : cases) {
    ASSERT_EQ(sim::SetAdc(board(), c.channel, c.raw), 0);
    // the other line's input holds something else
    ASSERT_EQ(sim::SetAdc(board(), c.channel == 3 ? 1 : 3, 3000), 0);
    float current = c.before;
    EXPECT_EQ(ReadLineCurrent(c.line, current), 0);
    EXPECT_FLOAT_EQ(current, c.after) << "line " << c.line << " raw " << c.raw;
  }
}

}  // namespace
