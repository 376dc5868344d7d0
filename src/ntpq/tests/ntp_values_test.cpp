// The numbers and addresses of a variable list as the status query stores
// them.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "src/ntpq/ntp_values.h"

namespace ntpq {
namespace {

// One input for ParseThousandths, whether it must be accepted, and the value it must then store.
struct ThousandthsCase {
  const char* text;
  bool ok;
  int32_t value;
};

// Traced: "-0.123456" is -123.456 thousandths and cuts to -123, not -124; "6e-05" is 0.06 and cuts
// to 0; "1.5e+03" gives 1500000. Input out of range still succeeds, saturating at INT32_MAX or
// INT32_MIN. A leading space, a bare sign or point, or an exponent without digits fails.
TEST(NtpValuesTest, ThousandthsKeepSignAndCutTowardZero) {
  const ThousandthsCase cases[] = {
      {"0", true, 0},           {"-0.123456", true, -123},   {"12.3456", true, 12345},
      {"+1.5", true, 1500},     {"-.5", true, -500},         {"7.", true, 7000},
      {"2147483.647", true, 2147483647}, {"99999999999999999999", true, INT32_MAX},
      {"-99999999999999999999.9", true, INT32_MIN},
      {"", false, 0},           {"-", false, 0},             {".", false, 0},
      {"6e-05", true, 0},       {"1.5e+03", true, 1500000},  {"-2.5E-2", true, -25},
      {"0.0000000000000000000000000001e30", true, 100000},   {"1e999999999999", true, INT32_MAX},
      {"-1e9", true, INT32_MIN},  {"00000000000000000000012", true, 12000},
      {"1e", false, 0},         {"e5", false, 0},            {"1.2.3", false, 0},         {" 1", false, 0},
  };
  for (const ThousandthsCase& c : cases) {
    // The sentinel shows whether a failed parse leaves the output untouched.
    int32_t value = 4711;
    EXPECT_EQ(ParseThousandths(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 4711) << c.text;
  }
}

// Unlike thousandths, a value past 32 bits fails rather than saturating, so 4294967296 is
// rejected. A leading zero means octal, so "0377" is 255 and "08" fails.
TEST(NtpValuesTest, UnsignedInTheQueryProgramsBases) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"377", true, 377},  {"0377", true, 255}, {"0xff", true, 255}, {"0XFF", true, 255},
      {"0", true, 0},      {"4294967295", true, 4294967295u},       {"4294967296", false, 0},
      {"08", false, 0},    {"0x", false, 0},    {"-1", false, 0},    {"", false, 0},
      {"12a", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t value = 4711;
    EXPECT_EQ(ParseUnsigned(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 4711u) << c.text;
  }
}

// Dotted addresses come back in network byte order. Anything else, including refid codes and the
// empty string, gives all ones.
TEST(NtpValuesTest, AddressesInNetworkOrderCodesAllOnes) {
  EXPECT_EQ(ParseAddress("127.0.0.2"), htonl(0x7F000002u));
  EXPECT_EQ(ParseAddress("198.18.0.1"), htonl(0xC6120001u));
  EXPECT_EQ(ParseAddress("GPS"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseAddress("LOCL"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseAddress(""), 0xFFFFFFFFu);
  // The length 10 keeps the NUL and the 'x', so the whole string must parse, not only the part
  // before the NUL.
  EXPECT_EQ(ParseAddress(std::string("10.0.0.1\0x", 10)), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ntpq
