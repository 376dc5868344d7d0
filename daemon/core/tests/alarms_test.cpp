// The alarm bits (byte n / 8, bit n % 8), the relay evaluation against the
// relay mask and the dynamic relay drive on GPIO 32.
#include "daemon/core/alarms.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "daemon/core/tests/control_fixture.h"
#include "sim/board/gpio.h"

namespace {

// Alarm n is bit 1 << (n % 8) of byte n / 8; for 45 that is byte 5, bit 0x20.
TEST(AlarmBits, EachAlarmIsOneBitOfItsByte) {
  struct Case {
    int alarm;
    size_t byte;
    uint8_t bit;
  };
  const Case cases[] = {{0, 0, 0x01}, {2, 0, 0x04}, {7, 0, 0x80}, {11, 1, 0x08},
                        {25, 3, 0x02}, {45, 5, 0x20}, {63, 7, 0x80}};
  for (const Case& c : cases) {
    tAlarmBits bits[ALARM_BYTES];
    ClearAllAlarms(bits);
    SetAlarm(bits, c.alarm);
    uint8_t bytes[ALARM_BYTES];
    CopyAlarmBits(bits, bytes);
    for (size_t i = 0; i < ALARM_BYTES; ++i) {
      EXPECT_EQ(bytes[i], i == c.byte ? c.bit : 0) << "alarm " << c.alarm << " byte " << i;
    }
    EXPECT_TRUE(IsAlarmSet(bits, c.alarm));
  }
}

TEST(AlarmBits, ClearingOneAlarmKeepsTheOthersOfItsByte) {
  tAlarmBits bits[ALARM_BYTES];
  ClearAllAlarms(bits);
  // SetAlarm hands back the bits it was given, so the two calls chain on one array.
  SetAlarm(SetAlarm(bits, 3), 4);
  ClearAlarm(bits, 3);
  EXPECT_FALSE(IsAlarmSet(bits, 3));
  EXPECT_TRUE(IsAlarmSet(bits, 4));
  // Numbers outside 0..63 are no alarms.
  SetAlarm(bits, 64);
  SetAlarm(bits, -1);
  uint8_t bytes[ALARM_BYTES];
  CopyAlarmBits(bits, bytes);
  // Only alarm 4 is left (0x10): 64 and -1 changed no byte.
  EXPECT_EQ(bytes[0], 0x10);
  for (size_t i = 1; i < ALARM_BYTES; ++i) EXPECT_EQ(bytes[i], 0);
}

// An alarm drives the relay only where its bit is also set in the mask, byte by byte.
TEST(AlarmBits, RelayAlarmNeedsTheSameBitInTheMask) {
  const uint8_t none[ALARM_BYTES] = {};
  uint8_t alarms[ALARM_BYTES] = {};
  uint8_t mask[ALARM_BYTES] = {};
  alarms[2] = 0x10;  // alarm 20
  // 0xEF leaves out exactly 0x10, so alarm 20 alone finds no mask bit.
  mask[2] = 0xEF;    // every alarm of the byte but 20
  EXPECT_EQ(RelayAlarmPresent(alarms, mask), 0);
  mask[7] = 0x80;
  alarms[7] = 0x80;  // alarm 63 in the mask
  EXPECT_EQ(RelayAlarmPresent(alarms, mask), 1);
  EXPECT_EQ(RelayAlarmPresent(none, mask), 0);
}

class RelayTest : public ctltest::ControlTest {
 protected:
  int Relay() { return sim::ReadRelay(board()); }
};

// State 0 flips the relay line on each call; any other state leaves it where it is.
TEST_F(RelayTest, StateZeroInvertsTheLineOtherStatesLeaveIt) {
  const int start = Relay();
  ASSERT_GE(start, 0);
  SetAlarmRelay(0);
  EXPECT_EQ(Relay(), 1 - start);
  SetAlarmRelay(0);
  EXPECT_EQ(Relay(), start);
  SetAlarmRelay(1);
  EXPECT_EQ(Relay(), start);
}

// Without a masked alarm each evaluation sets state 0 and flips the line, and SetAlarmRelay(0)
// flips it again, so the line keeps toggling.
TEST_F(RelayTest, LineTogglesWithoutRelayAlarmAndStopsWithOne) {
  uint8_t mask[ALARM_BYTES] = {};
  mask[0] = 0x04;  // only alarm 2 drives the relay
  SetAlarm(stAlarm, 5);  // not in the mask

  int level = Relay();
  for (int i = 0; i < 4; ++i) {
    EvaluateAlarmRelay(mask);
    EXPECT_EQ(byAlarmState, 0);
    EXPECT_EQ(Relay(), 1 - level) << "evaluation " << i;
    level = Relay();
    SetAlarmRelay(byAlarmState);
    EXPECT_EQ(Relay(), 1 - level);
    level = Relay();
  }

  // With masked alarm 2 the state is 1 and the line holds its last level.
  SetAlarm(stAlarm, 2);
  for (int i = 0; i < 4; ++i) {
    EvaluateAlarmRelay(mask);
    SetAlarmRelay(byAlarmState);
    EXPECT_EQ(byAlarmState, 1);
    EXPECT_EQ(Relay(), level) << "evaluation " << i;
  }

  // Once alarm 2 is cleared, the first evaluation flips the line again.
  ClearAlarm(stAlarm, 2);
  EvaluateAlarmRelay(mask);
  EXPECT_EQ(byAlarmState, 0);
  EXPECT_EQ(Relay(), 1 - level);
}

}  // namespace
