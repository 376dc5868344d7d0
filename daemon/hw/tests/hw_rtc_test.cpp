// RTC chip access: register coding, initialisation and reading against the
// simulated chip.
#include <cstdlib>

#include "daemon/hw/hw_rtc.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "platform/clock.h"
#include "sim/board/rtc.h"

namespace hwtest {
namespace {

// Each byte holds two decimal digits, one per nibble, so 45 is 0x45; the cases run up to 99
// (0x99).
TEST(HwRtcCodingTest, BcdBothWays) {
  const struct {
    int value;
    uint8_t bcd;
  } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {45, 0x45}, {59, 0x59}, {99, 0x99}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToBCD(c.value), c.bcd) << c.value;
    EXPECT_EQ(FromBCD(c.bcd), c.value) << c.value;
  }
}

// The registers are seconds, minutes, hours, a byte that is 0 in every case, day, month and
// two-digit year, all in BCD. So 1709251198 gives 58 59 23 0 29 02 24.
TEST(HwRtcCodingTest, TimeToRegistersAndBack) {
  const struct {
    int64_t t;
    uint8_t regs[7];
  } cases[] = {
      {946684800, {0x00, 0x00, 0x00, 0, 0x01, 0x01, 0x00}},   // 2000-01-01 00:00:00
      {1709251198, {0x58, 0x59, 0x23, 0, 0x29, 0x02, 0x24}},  // 2024-02-29 23:59:58
      {4102444799, {0x59, 0x59, 0x23, 0, 0x31, 0x12, 0x99}},  // 2099-12-31 23:59:59
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    // A 32-bit time_t (the board's) ends in 2038.
    if (static_cast<int64_t>(static_cast<time_t>(c.t)) != c.t) continue;
    uint8_t regs[7] = {};
    EncodeRTCTime(static_cast<time_t>(c.t), regs);
    EXPECT_EQ(std::vector<uint8_t>(regs, regs + 7), std::vector<uint8_t>(c.regs, c.regs + 7));
    time_t back = 0;
    ASSERT_TRUE(DecodeRTCTime(c.regs, &back));
    EXPECT_EQ(back, c.t);
  }
  // Flag bits do not count; fields out of range do.
  const uint8_t flagged[7] = {0x80, 0x80, 0x00, 0, 0x01, 0x01, 0x00};
  // Setting bit 7 in the seconds and minutes bytes (0x80) does not change the result, 946684800.
  time_t t = 0;
  ASSERT_TRUE(DecodeRTCTime(flagged, &t));
  EXPECT_EQ(t, 946684800);
  // Month 0x13, day 0x00 and hour 0x24 each make DecodeRTCTime return false.
  const uint8_t bad_month[7] = {0, 0, 0, 0, 0x01, 0x13, 0x00};
  const uint8_t bad_day[7] = {0, 0, 0, 0, 0x00, 0x01, 0x00};
  const uint8_t bad_hour[7] = {0, 0, 0x24, 0, 0x01, 0x01, 0x00};
  EXPECT_FALSE(DecodeRTCTime(bad_month, &t));
  EXPECT_FALSE(DecodeRTCTime(bad_day, &t));
  EXPECT_FALSE(DecodeRTCTime(bad_hour, &t));
}

class HwRtcTest : public HwTest {
 protected:
  // The simulated chip's state, read directly rather than through the code under test.
  sim::RtcStatus Chip() { return sim::ReadRtcStatus(board()); }
};

constexpr time_t kSomeTime = 1699999980;  // 2023-11-14 22:13:00

// One write message: start register 0, then the seven time registers. kSomeTime gives 00 13 22 0
// 14 11 23. The checks allow one second, since the chip's time is read back at a later moment.
TEST_F(HwRtcTest, WriteTimeSendsRegistersZeroToSixInOneWrite) {
  ASSERT_EQ(RTCWriteTime(kSomeTime), 0);
  auto writes = WritesTo(kRtcSlave);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], Bytes({0, 0x00, 0x13, 0x22, 0, 0x14, 0x11, 0x23}));
  EXPECT_NEAR(static_cast<double>(Chip().seconds), kSomeTime, 1);
  time_t t = 0;
  ASSERT_EQ(RTCReadTime(&t), 0);
  EXPECT_NEAR(static_cast<double>(t), kSomeTime, 1);
}

// A chip that has its time and no failure flag keeps that time. InitRTC logs that it is already
// initialized and does not write its argument.
TEST_F(HwRtcTest, InitOfAHealthyChipKeepsItsTime) {
  sim::SetRtcTime(board(), kSomeTime);
  ASSERT_EQ(InitRTC(kRtcDefaultTime), 0);
  EXPECT_TRUE(Logged("InitRTC: already initialized"));
  EXPECT_NEAR(static_cast<double>(Chip().seconds), kSomeTime, 1);
}

// After SetRtcOscillatorFail(board(), false), InitRTC skips the already-initialized path. It
// writes its argument as the time and leaves the fail flag clear.
TEST_F(HwRtcTest, InitAfterOscillatorFailSetsTheTime) {
  sim::SetRtcTime(board(), kSomeTime);
  sim::SetRtcOscillatorFail(board(), false);
  ASSERT_EQ(InitRTC(kRtcDefaultTime), 0);
  EXPECT_FALSE(Logged("already initialized"));
  auto chip = Chip();
  EXPECT_FALSE(chip.osc_fail);
  EXPECT_NEAR(static_cast<double>(chip.seconds), kRtcDefaultTime, 1);
}

// With SetRtcOscillatorFail(board(), true), InitRTC ends with the chip neither stalled, stopped
// nor failed, holding its argument as the time.
TEST_F(HwRtcTest, InitRestartsAStalledOscillator) {
  sim::SetRtcOscillatorFail(board(), true);
  ASSERT_EQ(InitRTC(kSomeTime), 0);
  auto chip = Chip();
  EXPECT_FALSE(chip.stalled);
  EXPECT_FALSE(chip.stopped);
  EXPECT_FALSE(chip.osc_fail);
  EXPECT_NEAR(static_cast<double>(chip.seconds), kSomeTime, 1);
}

// InitRTC opens the shared bus itself when it is closed.
TEST_F(HwRtcTest, InitOpensTheBusWhenClosed) {
  CloseI2CBus();
  EXPECT_EQ(InitRTC(kSomeTime), 0);
  EXPECT_GE(I2CHandle(), 0);
}

// RTCReadTime returns the time it read and logs both conditions. It then re-initialises the chip,
// which writes kRtcDefaultTime and clears the control register to 0.
TEST_F(HwRtcTest, CalibratedChipWithFailedOscillatorIsResetTo2000AfterTheRead) {
  sim::SetRtcTime(board(), kSomeTime);
  sim::SetRtcOscillatorFail(board(), false);
  sim::SetRtcCalibration(board(), 0x15);
  time_t t = 0;
  ASSERT_EQ(RTCReadTime(&t), 0);
  EXPECT_NEAR(static_cast<double>(t), kSomeTime, 1);  // as read before the re-initialisation
  EXPECT_TRUE(Logged("ERROR: RTCReadTime: OT or OUT set"));
  EXPECT_TRUE(Logged("ERROR: RTCReadTime: Trimm not 0"));
  auto chip = Chip();
  EXPECT_NEAR(static_cast<double>(chip.seconds), kRtcDefaultTime, 1);
  EXPECT_EQ(chip.control, 0);
}

// A calibration value alone is logged and cleared. InitRTC takes the already-initialized path, so
// only the control register changes and the time is kept.
TEST_F(HwRtcTest, CalibrationAloneIsClearedAndTheTimeKept) {
  sim::SetRtcTime(board(), kSomeTime);
  sim::SetRtcCalibration(board(), 0x15);
  time_t t = 0;
  ASSERT_EQ(RTCReadTime(&t), 0);
  EXPECT_NEAR(static_cast<double>(t), kSomeTime, 1);
  EXPECT_TRUE(Logged("ERROR: RTCReadTime: Trimm not 0"));
  EXPECT_FALSE(Logged("OT or OUT set"));
  // The oscillator is fine: InitRTC only clears the control register.
  EXPECT_TRUE(Logged("InitRTC: already initialized"));
  EXPECT_EQ(Chip().control, 0);
  EXPECT_NEAR(static_cast<double>(Chip().seconds), kSomeTime, 1);
}

TEST_F(HwRtcTest, TimeDiffMeasuresTheRtcAgainstTheDeviceClock) {
  // The RTC lags the device clock by 300 ms.
  timespec now{};
  plat::DeviceClock().Now(&now);
  // The RTC time is worked out in nanoseconds, so subtracting 300 ms borrows from the seconds
  // properly before being split into seconds and nanoseconds.
  int64_t rtc_ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec - 300000000;
  sim::SetRtcTime(board(), rtc_ns / 1000000000, static_cast<int32_t>(rtc_ns % 1000000000));

  timeval diff{};
  time_t rtc = 0;
  // rtc gets the RTC's whole seconds. diff is device clock minus RTC, with tv_usec kept within
  // 0..999999, so the lag reads as about +0.3 s; the 0.1 s tolerance allows for time passing
  // during the test.
  ASSERT_EQ(RTCReadTimeDiff(diff, rtc), 0);
  EXPECT_NEAR(static_cast<double>(rtc), static_cast<double>(plat::Time()), 1);
  EXPECT_GE(diff.tv_usec, 0);
  EXPECT_LT(diff.tv_usec, 1000000);
  double seconds = static_cast<double>(diff.tv_sec) + diff.tv_usec / 1e6;
  EXPECT_NEAR(seconds, 0.3, 0.1);
}

}  // namespace
}  // namespace hwtest
