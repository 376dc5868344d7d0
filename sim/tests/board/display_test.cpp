// The display controller: commands, character data, the two visible lines.
#include <gtest/gtest.h>

#include "sim/board/display.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

class DisplayTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    bus_ = Open("/dev/i2c-0");
    ASSERT_TRUE(bus_);
  }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(I2cSelectAndWrite(*bus_, kDisplayAddress, bytes), static_cast<ssize_t>(bytes.size()));
  }
  // A line as the display writer sends it: cursor command, then 0x40 and 16 codes.
  void WriteLine(uint8_t cursor, const std::string& text) {
    Send({0x00, cursor});
    std::vector<uint8_t> data = {0x40};
    for (size_t i = 0; i < 16; ++i) {
      data.push_back(i < text.size() ? static_cast<uint8_t>(text[i] + 0x80) : 0xA0);
    }
    Send(data);
  }
  std::unique_ptr<Device> bus_;
};

TEST_F(DisplayTest, InitSequenceSwitchesTheDisplayOn) {
  EXPECT_FALSE(ReadDisplay(board()).initialised);
  Send({0x00, 0x34, 0x0C, 0x06, 0x35, 0x04, 0x10, 0x42, 0xA8, 0x34, 0x80});
  DisplayInfo info = ReadDisplay(board());
  EXPECT_TRUE(info.initialised);
  EXPECT_TRUE(info.display_on);
  // The extended-set command 0xA8 (voltage) did not move the cursor: text
  // goes to the start of line 1.
  Send({0x40, 'O' + 0x80, 'K' + 0x80});
  EXPECT_EQ(ReadDisplayLines(board())[0], "OK              ");
}

TEST_F(DisplayTest, LinesAreDecodedToAscii) {
  WriteLine(0x80, "ORB 7710  Master");
  WriteLine(0xC0, "12:00:00 UTC");
  std::array<std::string, 2> lines = ReadDisplayLines(board());
  EXPECT_EQ(lines[0], "ORB 7710  Master");
  EXPECT_EQ(lines[1], "12:00:00 UTC    ");
  // Rewriting line 1 leaves line 2.
  WriteLine(0x80, "x");
  lines = ReadDisplayLines(board());
  EXPECT_EQ(lines[0], "x               ");
  EXPECT_EQ(lines[1], "12:00:00 UTC    ");
}

TEST_F(DisplayTest, SingleByteControlAndPositions) {
  // Co bit set: one command, then another control byte with data.
  Send({0x80, 0xC5, 0x40, 'A' + 0x80, 'B' + 0x80});
  EXPECT_EQ(ReadDisplayLines(board())[1], "     AB         ");
  // Characters past the visible 16 are not shown.
  Send({0x80, 0x8F, 0x40, 'Y' + 0x80, 'Z' + 0x80});
  EXPECT_EQ(ReadDisplayLines(board())[0], "               Y");
  EXPECT_EQ(DecodeDisplayChar(0x41), '?');
}

}  // namespace
}  // namespace sim
