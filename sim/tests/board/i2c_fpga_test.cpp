// The FPGA: configuration download through "/dev/orb_fpga0" and its register
// file on the I2C bus.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/board/fpga.h"
#include "sim/board/fpga_image.h"
#include "sim/board/gpio.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

// Fixture for the FPGA tests: each test starts with orb_fpga as the listed module, the download
// node present and the GPIO lines laid out, so the done line can be read and the reset line
// written.
class FpgaTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    SetModules("orb_fpga\n");
    MakeNode("/dev/orb_fpga0");
    // The tests below read kGpioFpgaDone and write gpio74, so the GPIO layout has to exist before
    // any test body runs.
    ASSERT_EQ(LayoutGpio(board()), 0);
  }

  // Sends an image in records of up to 254 bytes, as the download does;
  // false if a record is not accepted.
  bool Download(const std::vector<uint8_t>& image) {
    std::unique_ptr<Device> dl = Open("/dev/orb_fpga0");
    if (!dl) return false;
    // A 260000-byte image goes out as 1023 full records of 254 bytes (259842 bytes) and a last
    // record of 158.
    for (size_t pos = 0; pos < image.size(); pos += 254) {
      size_t n = std::min<size_t>(254, image.size() - pos);
      // Each record is one length byte followed by that many image bytes.
      std::vector<uint8_t> record(n + 1);
      record[0] = static_cast<uint8_t>(n);
      std::copy_n(image.begin() + pos, n, record.begin() + 1);
      // The driver answers with the count of image bytes only, without the length byte, so a
      // 255-byte record returns 254.
      if (dl->Write(record.data(), record.size()) != static_cast<ssize_t>(n)) return false;
    }
    return true;
  }
};

// Before any download, both reads and writes to the FPGA address fail with EIO.
TEST_F(FpgaTest, UnconfiguredFpgaDoesNotAnswer) {
  std::unique_ptr<Device> bus = Open("/dev/i2c-0");
  std::vector<uint8_t> out;
  errno = 0;
  // Register addresses are sent as two bytes, high byte first, so {0, 1} selects register 1.
  EXPECT_EQ(I2cRead(*bus, kFpgaAddress, {0, 1}, 1, &out), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(I2cWrite(*bus, kFpgaAddress, {0, 2, 0x10}), -1);
  EXPECT_EQ(errno, EIO);
}

TEST_F(FpgaTest, ValidImageConfiguresAndRaisesDone) {
  EXPECT_EQ(FpgaVersionText(kDefaultFpgaVersion), "350375 1.02.0000");
  // Only a complete, valid image sets configured, raises the done line and logs the event.
  ASSERT_TRUE(Download(MakeFpgaImage(260000)));
  EXPECT_TRUE(ReadFpga(board()).configured);
  EXPECT_EQ(GetGpio(board(), kGpioFpgaDone), 1);
  EXPECT_TRUE(EventLogged("fpga configured"));

  std::unique_ptr<Device> bus = Open("/dev/i2c-0");
  std::vector<uint8_t> version;
  // Reading 10 bytes from register 240 returns the bytes of kDefaultFpgaVersion.
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 240}, 10, &version), 2);
  EXPECT_EQ(version, std::vector<uint8_t>(kDefaultFpgaVersion.begin(), kDefaultFpgaVersion.end()));

  // A new download takes the configuration away until it completes.
  std::unique_ptr<Device> again = Open("/dev/orb_fpga0");
  EXPECT_FALSE(ReadFpga(board()).configured);
  EXPECT_EQ(GetGpio(board(), kGpioFpgaDone), 0);
}

// Each image is damaged in a different way: one bit flipped in byte 500, the first byte changed, a
// byte appended, or the last byte dropped.
TEST_F(FpgaTest, BrokenImagesLeaveItUnconfigured) {
  std::vector<uint8_t> bad_crc = MakeFpgaImage(1000);
  bad_crc[500] ^= 0x01;
  std::vector<uint8_t> bad_magic = MakeFpgaImage(1000);
  bad_magic[0] = 'X';
  std::vector<uint8_t> too_long = MakeFpgaImage(1000);
  too_long.push_back(0);
  std::vector<uint8_t> truncated = MakeFpgaImage(1000);
  truncated.pop_back();
  for (const auto& image : {bad_crc, bad_magic, too_long, truncated}) {
    // Every record is still accepted, so the damage only shows when the image is checked after the
    // last byte.
    ASSERT_TRUE(Download(image));
    EXPECT_FALSE(ReadFpga(board()).configured);
    EXPECT_EQ(GetGpio(board(), kGpioFpgaDone), 0);
  }
}

// The length byte must match the number of bytes that follow it, and a record holds at most 254
// data bytes.
TEST_F(FpgaTest, RecordsNeedAMatchingLengthByte) {
  std::unique_ptr<Device> dl = Open("/dev/orb_fpga0");
  std::vector<uint8_t> record(256, 0);
  struct Case {
    uint8_t length_byte;
    size_t size;
  } cases[] = {{10, 10}, {10, 12}, {255, 256}};
  for (const Case& c : cases) {
    record[0] = c.length_byte;
    errno = 0;
    EXPECT_EQ(dl->Write(record.data(), c.size), -1) << int(c.length_byte) << " " << c.size;
    EXPECT_EQ(errno, EINVAL);
  }
  record[0] = 254;
  EXPECT_EQ(dl->Write(record.data(), 255), 254);
}

TEST_F(FpgaTest, RegistersStatusAndReset) {
  ASSERT_TRUE(Download(MakeFpgaImage(300)));
  SetFpgaPcbVersion(board(), 5);
  SetFpgaReadyBits(board(), 0x2);
  std::unique_ptr<Device> bus = Open("/dev/i2c-0");
  std::vector<uint8_t> out;
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 1}, 1, &out), 2);
  // Register 1 holds the PCB version from bit 3 up and the ready bits below it: (5 << 3) | 0x2 is
  // 0x2A.
  EXPECT_EQ(out[0], (5 << 3) | 0x2);

  // Adjust interval (4 bytes at 4) and oscillator word (2 bytes at 16),
  // least significant byte first.
  ASSERT_EQ(I2cWrite(*bus, kFpgaAddress, {0, 4, 0xFE, 0xFF, 0xFF, 0xFF}), 1);
  ASSERT_EQ(I2cWrite(*bus, kFpgaAddress, {0, 16, 0x34, 0x12}), 1);
  // 0xFFFFFFFE, read least significant byte first as a signed 32-bit value, is -2.
  EXPECT_EQ(FpgaAdjustInterval(board()), -2);
  EXPECT_EQ(FpgaOscillatorValue(board()), 0x1234);
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 16}, 2, &out), 2);
  EXPECT_EQ(out, std::vector<uint8_t>({0x34, 0x12}));

  // Beyond the register file: refused.
  EXPECT_EQ(I2cWrite(*bus, kFpgaAddress, {0, 250, 1, 2, 3, 4, 5, 6, 7}), -1);
  // Register 256 ({1, 0}) is refused too, and the write above, starting at 250 with 7 bytes, would
  // reach it.
  EXPECT_EQ(I2cRead(*bus, kFpgaAddress, {1, 0}, 1, &out), -1);

  // The reset line clears the registers and keeps the configuration.
  std::unique_ptr<Device> reset = Open("/sys/class/gpio/gpio74/value", O_WRONLY);
  // Writing "1" to the reset line clears the registers but keeps the configuration.
  ASSERT_EQ(reset->Write("1", 1), 1);
  EXPECT_EQ(FpgaOscillatorValue(board()), 0);
  EXPECT_TRUE(ReadFpga(board()).configured);
}

}  // namespace
}  // namespace sim
