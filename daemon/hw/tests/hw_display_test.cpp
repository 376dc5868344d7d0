// Front display: line encoding and what the controller receives and shows.
#include <string>

#include "daemon/hw/hw_display.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "sim/board/display.h"

namespace hwtest {
namespace {

// Builds the expected bytes of one display line: 0x40 first, then each character plus 0x80, so 'A'
// (0x41) becomes 0xC1. Callers pass text already padded to 16 characters, which gives 17 bytes.
std::vector<uint8_t> Line(const std::string& shown) {
  std::vector<uint8_t> bytes = {0x40};
  for (char c : shown) bytes.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + 0x80));
  return bytes;
}

TEST(HwDisplayEncodingTest, CutsPadsAndShiftsCharacters) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"ABC", Line("ABC             ")},
      {"", Line("                ")},
      {"0123456789ABCDEFGHIJ", Line("0123456789ABCDEF")},
      {"0123456789ABCDEF", Line("0123456789ABCDEF")},
      {"\xB0\x7F", [] {
         // 0xB0 + 0x80 wraps to 0x30 and 0x7F + 0x80 gives 0xFF. Each of the 14 padding spaces
         // (0x20) becomes 0xA0, which the resize below fills in up to 17 bytes.
         std::vector<uint8_t> b = {0x40, 0x30, 0xFF};  // + 0x80 modulo 256
         b.resize(17, 0xA0);
         return b;
       }()},
  };
  // The cases cover both ends of the length rule. A short or empty text is padded with spaces.
  // Twenty characters are cut to the first 16, and exactly 16 characters pass unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t out[kDisplayLineBytes] = {};
    EncodeDisplayLine(c.text, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + kDisplayLineBytes), c.bytes);
  }
}

using HwDisplayTest = HwTest;

TEST_F(HwDisplayTest, ControllerReceivesAndShowsBothLines) {
  ASSERT_EQ(InitDisplay(), 0);
  ASSERT_EQ(WriteDisplayTopLine("Hello"), 0);
  ASSERT_EQ(WriteDisplayLowerLine("0123456789ABCDEFGHIJ"), 0);

  // The first message is the whole sequence InitDisplay sends. Each line is then one message 0x00
  // 0x80 (top) or 0x00 0xC0 (lower), followed by that line's encoded text.
  const std::vector<std::vector<uint8_t>> expected = {
      Bytes({0x00, 0x34, 0x0C, 0x06, 0x35, 0x04, 0x10, 0x42, 0xA8, 0x34, 0x80}),
      Bytes({0x00, 0x80}),
      Line("Hello           "),
      Bytes({0x00, 0xC0}),
      Line("0123456789ABCDEF"),
  };
  EXPECT_EQ(WritesTo(kDisplaySlave), expected);

  // The simulated controller's decoded state shows the bytes were understood, not only sent. The
  // lower line keeps only its first 16 characters.
  auto shown = sim::ReadDisplay(board());
  EXPECT_TRUE(shown.initialised);
  EXPECT_TRUE(shown.display_on);
  EXPECT_EQ(shown.lines[0], "Hello           ");
  EXPECT_EQ(shown.lines[1], "0123456789ABCDEF");
}

}  // namespace
}  // namespace hwtest
