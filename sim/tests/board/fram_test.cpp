// The FRAM on the I2C bus: address mapping, write protection, persistence.
#include <gtest/gtest.h>

#include "sim/board/fram.h"
#include "sim/board/gpio.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

class FramTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // LayoutGpio creates the write-protect line gpio71, which bus writes consult; without that
    // line, writes are refused.
    ASSERT_EQ(LayoutGpio(board()), 0);
    bus_ = Open("/dev/i2c-0");
    ASSERT_TRUE(bus_);
  }
  void Protect(bool on) {
    // Drives gpio71 through its sysfs value file, as a program on the board would.
    std::unique_ptr<Device> wp = Open("/sys/class/gpio/gpio71/value", O_WRONLY);
    ASSERT_EQ(wp->Write(on ? "1" : "0", 1), 1);
  }
  std::unique_ptr<Device> bus_;
};

TEST_F(FramTest, WriteNeedsTheProtectionLineLow) {
  // After layout the protect line is high, so a bus write fails with EIO and leaves the memory
  // unchanged.
  EXPECT_EQ(GetGpio(board(), kGpioFramWriteProtect), 1);  // protected after power-on
  errno = 0;
  EXPECT_EQ(I2cWrite(*bus_, kFramLowAddress, {100, 0x55}), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(ReadFram(board())[100], 0);

  Protect(false);
  // The first byte is the memory address and the rest are data written from there: 0x55 goes to
  // 100 and 0x66 to 101.
  EXPECT_EQ(I2cWrite(*bus_, kFramLowAddress, {100, 0x55, 0x66}), 1);
  Protect(true);
  std::vector<uint8_t> out;
  ASSERT_EQ(I2cRead(*bus_, kFramLowAddress, {100}, 2, &out), 2);  // reads always work
  EXPECT_EQ(out, std::vector<uint8_t>({0x55, 0x66}));
}

TEST_F(FramTest, MissingProtectionLineRefusesWrites) {
  // Without the gpio71 files, writes fail with EIO just as when the line is high.
  ASSERT_TRUE(RemoveTree(HostPath("/sys/class/gpio/gpio71")));
  EXPECT_EQ(I2cWrite(*bus_, kFramLowAddress, {0, 1}), -1);
  EXPECT_EQ(errno, EIO);
}

TEST_F(FramTest, HighSlaveHoldsTheUpperHalfAndContentPersists) {
  const uint8_t low_byte_40 = ReadFram(board())[40];
  Protect(false);
  // MAC address at 296: slave 0x53, address byte 40.
  ASSERT_EQ(I2cWrite(*bus_, kFramHighAddress, {40, 0x00, 0x20, 0x4A, 1, 2, 3}), 1);
  // The high slave maps its address byte to 256 plus that byte, so address 40 lands at 296 and the
  // low slave's byte 40 is untouched.
  std::vector<uint8_t> fram = ReadFram(board());
  EXPECT_EQ(std::vector<uint8_t>(fram.begin() + 296, fram.begin() + 302),
            std::vector<uint8_t>({0x00, 0x20, 0x4A, 1, 2, 3}));
  EXPECT_EQ(fram[40], low_byte_40);

  // The board's state as a new mapping of the root sees it.
  EXPECT_EQ(ReadFram(Board(Root()))[298], 0x4A);

  // Another process (a new bus device) reads the same memory.
  std::unique_ptr<Device> other = Open("/dev/i2c-0");
  std::vector<uint8_t> out;
  // Six bytes are asked for and match; I2cRead reports 2 here, as in every read in these tests.
  ASSERT_EQ(I2cRead(*other, kFramHighAddress, {40}, 6, &out), 2);
  EXPECT_EQ(out, std::vector<uint8_t>({0x00, 0x20, 0x4A, 1, 2, 3}));
}

TEST_F(FramTest, BoardSideWriteIgnoresProtection) {
  const uint8_t data[3] = {7, 8, 9};
  // Board-side writes skip protection but must end within 512 bytes: 509 to 511 fits, while 510
  // plus 3 would not.
  EXPECT_EQ(WriteFram(board(), 509, data, 3), 0);
  EXPECT_EQ(WriteFram(board(), 510, data, 3), -1);
  std::vector<uint8_t> out;
  // Byte 509 is reached on the bus as high slave address 253 (256 + 253).
  ASSERT_EQ(I2cRead(*bus_, kFramHighAddress, {253}, 3, &out), 2);
  EXPECT_EQ(out, std::vector<uint8_t>({7, 8, 9}));
}

TEST_F(FramTest, FailedChipTakesNoWritesUntilMended) {
  Protect(false);
  const uint8_t data[2] = {0x11, 0x22};
  // A fault refuses both bus and board-side writes, yet reads still succeed.
  ASSERT_EQ(SetFramFault(board(), true), 0);
  errno = 0;
  EXPECT_EQ(I2cWrite(*bus_, kFramLowAddress, {10, 0x33}), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(WriteFram(board(), 10, data, 2), -1);
  EXPECT_EQ(ReadFram(board())[10], 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(I2cRead(*bus_, kFramLowAddress, {10}, 1, &out), 2);  // reads still work

  // Clearing the fault restores both kinds of write; byte 10 stayed 0 until this write.
  ASSERT_EQ(SetFramFault(board(), false), 0);
  EXPECT_EQ(I2cWrite(*bus_, kFramLowAddress, {10, 0x33}), 1);
  EXPECT_EQ(WriteFram(board(), 11, data, 1), 0);
  EXPECT_EQ(ReadFram(board())[10], 0x33);
  EXPECT_EQ(ReadFram(board())[11], 0x11);
}

}  // namespace
}  // namespace sim
