// The RTC chip: BCD registers, its own oscillator with drift, the oscillator
// stop and fail flags, the calibration field.
#include <gtest/gtest.h>

#include "sim/board/rtc.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

constexpr int64_t kNs = 1000000000;
constexpr int64_t kSetTime = 1941885296;  // 2031-07-15 12:34:56 UTC

class RtcTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    bus_ = Open("/dev/i2c-0");
    ASSERT_TRUE(bus_);
  }
  // Register write the way the programs do it: select, then one write.
  void WriteRegs(std::vector<uint8_t> reg_and_data) {
    ASSERT_EQ(I2cSelectAndWrite(*bus_, kRtcAddress, reg_and_data), static_cast<ssize_t>(reg_and_data.size()));
  }
  std::vector<uint8_t> ReadRegs() {
    std::vector<uint8_t> regs;
    EXPECT_EQ(I2cRead(*bus_, kRtcAddress, {0}, 8, &regs), 2);
    return regs;
  }
  // RTC time minus t, in nanoseconds.
  int64_t Ahead(int64_t t) {
    RtcStatus status = ReadRtcStatus(board());
    return (status.seconds - t) * kNs + status.nanoseconds;
  }
  std::unique_ptr<Device> bus_;
};

TEST(RtcArithmetic, DriftScalesElapsedTime) {
  EXPECT_EQ(DriftedSpan(1000 * kNs, 50000), 1000 * kNs + 50000000);       // +50 ppm
  EXPECT_EQ(DriftedSpan(1000 * kNs + 500000000, -1000), 1000 * kNs + 500000000 - 1000500);
  // Decades at a large rate error stay within 64 bits.
  EXPECT_EQ(DriftedSpan(1000000000 * kNs, 100000000), 1100000000 * kNs);
}

TEST(RtcArithmetic, SecondsRegisterTurnsExactlyAtTheSecond) {
  uint8_t before[7], after[7];
  const int64_t midnight = 1709251200;  // 2024-03-01 00:00:00, after a leap day
  EncodeRtcTime(midnight * kNs - 1, before);
  EncodeRtcTime(midnight * kNs, after);
  EXPECT_EQ(std::vector<uint8_t>(before, before + 7), std::vector<uint8_t>({0x59, 0x59, 0x23, 0, 0x29, 0x02, 0x24}));
  EXPECT_EQ(std::vector<uint8_t>(after, after + 7), std::vector<uint8_t>({0x00, 0x00, 0x00, 0, 0x01, 0x03, 0x24}));
  EXPECT_EQ(DecodeRtcTime(after), midnight);
}

TEST_F(RtcTest, TimeWrittenInBcdReadsBack) {
  WriteRegs({0, 0x56, 0x34, 0x12, 0, 0x15, 0x07, 0x31});
  std::vector<uint8_t> regs = ReadRegs();
  int64_t read = DecodeRtcTime(regs.data());
  EXPECT_GE(read, kSetTime);
  EXPECT_LE(read, kSetTime + 2);  // the clock runs on meanwhile
  EXPECT_EQ(regs[0] & 0x80, 0);
  EXPECT_EQ(regs[1] & 0x80, 0);
  EXPECT_EQ(regs[7], 0);
  // The second began at the write.
  int64_t ahead = Ahead(kSetTime);
  EXPECT_GE(ahead, 0);
  EXPECT_LT(ahead, 2 * kNs);
}

TEST_F(RtcTest, DriftIsSetWithoutATimeJump) {
  SetRtcTime(board(), kSetTime);
  SetRtcDriftPpm(board(), 20.0);
  RtcStatus status = ReadRtcStatus(board());
  EXPECT_EQ(status.drift_ppb, 20000);
  int64_t ahead = Ahead(kSetTime);
  EXPECT_GE(ahead, 0);
  EXPECT_LT(ahead, 2 * kNs);
}

TEST_F(RtcTest, FailFlagClearsWithAMinutesWriteWhileTheOscillatorRuns) {
  SetRtcOscillatorFail(board(), false);
  EXPECT_EQ(ReadRegs()[1] & 0x80, 0x80);
  WriteRegs({1, 0x30});
  EXPECT_EQ(ReadRegs()[1] & 0x80, 0);
}

TEST_F(RtcTest, StalledOscillatorNeedsARestartThroughST) {
  SetRtcOscillatorFail(board(), true);
  RtcStatus frozen = ReadRtcStatus(board());
  EXPECT_TRUE(frozen.stalled);
  RtcStatus later = ReadRtcStatus(board());
  EXPECT_EQ(later.seconds, frozen.seconds);
  EXPECT_EQ(later.nanoseconds, frozen.nanoseconds);

  // Setting the time does not clear the flag of a stalled oscillator.
  WriteRegs({0, 0x56, 0x34, 0x12, 0, 0x15, 0x07, 0x31});
  EXPECT_EQ(ReadRegs()[1] & 0x80, 0x80);

  WriteRegs({0, 0x80});  // stop: ST reads back set
  std::vector<uint8_t> regs = ReadRegs();
  EXPECT_EQ(regs[0], 0x80);
  EXPECT_EQ(regs[1] & 0x80, 0x80);
  WriteRegs({1, 0x34});  // no clearing while stopped
  EXPECT_EQ(ReadRegs()[1] & 0x80, 0x80);

  WriteRegs({0, 0x00});  // restart
  RtcStatus running = ReadRtcStatus(board());
  EXPECT_FALSE(running.stopped);
  EXPECT_FALSE(running.stalled);
  EXPECT_FALSE(running.osc_fail);
  // The restart set the seconds to 0 and kept the rest of the time.
  int64_t ahead = Ahead(kSetTime - 56);
  EXPECT_GE(ahead, 0);
  EXPECT_LT(ahead, 2 * kNs);
}

TEST_F(RtcTest, CalibrationFieldFromBoardAndProgram) {
  SetRtcCalibration(board(), 0x05);
  EXPECT_EQ(ReadRegs()[7], 0x05);
  WriteRegs({7, 0x00});
  EXPECT_EQ(ReadRtcStatus(board()).control, 0);
  WriteRegs({7, 0x85});
  EXPECT_EQ(ReadRegs()[7], 0x85);
}

}  // namespace
}  // namespace sim
