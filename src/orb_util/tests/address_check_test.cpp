// Address checks: IPv4, IPv6 with prefix, address family, prefix of a mask.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "src/orb_util/address_check.h"
#include "src/orb_util/network_values.h"
#include "sim/testing/sim_root.h"

namespace {

struct IPv4Case {
  const char* text;
  int result;
  const char* normalised;  // the text afterwards
};

TEST(AddressCheckTest, CheckIPV4AdrType) {
  const IPv4Case cases[] = {
      {"192.168.1.20", 1, "192.168.1.20"},
      {"0.0.0.0", 1, "0.0.0.0"},
      {"255.255.255.255", 1, "255.255.255.255"},
      {"010.001.000.099", 1, "10.1.0.99"},
      {"0000000001.2.3.4", 1, "1.2.3.4"},
      {"256.1.1.1", 0, "256.1.1.1"},
      {"1.2.3.1000", 0, "1.2.3.1000"},
      {"1.2.3", 0, "1.2.3"},
      {"1.2.3.4.5", 0, "1.2.3.4.5"},
      {"1..3.4", 0, "1..3.4"},
      {".1.2.3", 0, ".1.2.3"},
      {"1.2.3.", 0, "1.2.3."},
      {"1.2.3.4 ", 0, "1.2.3.4 "},
      {"1.2.3.4\nup", 0, "1.2.3.4\nup"},
      {"-1.2.3.4", 0, "-1.2.3.4"},
      {"a.b.c.d", 0, "a.b.c.d"},
      {"", 0, ""},
  };
  // Each case is copied into a writable 64-byte buffer, because the checked function may rewrite
  // its argument and a string literal cannot be written.
  for (const IPv4Case& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    EXPECT_EQ(CheckIPV4AdrType(text), c.result) << c.text;
    EXPECT_STREQ(text, c.normalised) << c.text;
  }
}

// prefix_required is passed straight through as the second argument. A prefix of -1 means the
// out-parameter must stay untouched, and a non-null message names the INFO line that a refusal
// must write to the log.
struct IPv6Case {
  const char* text;
  int prefix_required;
  int result;
  const char* after;  // the text afterwards
  int prefix;         // stored prefix (-1: untouched)
  const char* message;  // INFO line of a refusal
};

// The simulated device root gives the test a /var/log/orb.log it can read and empty between cases.
class IPv6CheckTest : public sim::SimRootTest {};

TEST_F(IPv6CheckTest, CheckIPV6AdrType) {
  const IPv6Case cases[] = {
      {"fd00::1", 0, 1, "fd00::1", -1, nullptr},
      {"fd00::1/64", 0, 1, "fd00::1", 64, nullptr},
      {"fd00::1/64", 1, 1, "fd00::1", 64, nullptr},
      {"fd00::1", 1, 0, "fd00::1", -1, "no prefix"},
      {"1:2:3:4:5:6:7:8", 0, 1, "1:2:3:4:5:6:7:8", -1, nullptr},
      {"FFFF:0:0:0:0:0:0:1/128", 1, 1, "FFFF:0:0:0:0:0:0:1", 128, nullptr},
      {"::", 0, 1, "::", -1, nullptr},
      {"::1", 0, 1, "::1", -1, nullptr},
      {"fe80::", 0, 1, "fe80::", -1, nullptr},
      {"0::0", 0, 1, "0::0", -1, nullptr},
      {"1::2::3", 0, 0, "1::2::3", -1, "twice ::"},
      {"1:2:3:4:5:6:7:8:9", 0, 0, "1:2:3:4:5:6:7:8:9", -1, "too much values"},
      {"1:2:3:4::5:6:7:8", 0, 0, "1:2:3:4::5:6:7:8", -1, "too much values"},
      {"1:2:3:4:5:6:7", 0, 0, "1:2:3:4:5:6:7", -1, "too few values"},
      {"fd00::g", 0, 0, "fd00::g", -1, "wrong char"},
      {"fd00::1 ", 0, 0, "fd00::1 ", -1, "wrong char"},
      {"fd00::1\n", 0, 0, "fd00::1\n", -1, "wrong char"},
      {":1::2", 0, 0, ":1::2", -1, "wrong char"},
      {"1:2:3:4:5:6:7:", 0, 0, "1:2:3:4:5:6:7:", -1, "wrong char"},
      {"fd00::1/6x", 0, 0, "fd00::1/6x", -1, "wrong char prefix"},
      {"fd00::1/", 1, 0, "fd00::1/", -1, "wrong char prefix"},
      {"fd00::1/129", 0, 0, "fd00::1/129", -1, "invalid value"},
      {"12345::1", 0, 0, "12345::1", -1, "invalid value"},
  };
  for (const IPv6Case& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    // Starting at -1 lets a row expecting -1 prove that the function did not write a prefix, for
    // example for "fd00::1" without a slash.
    int prefix = -1;
    EXPECT_EQ(CheckIPV6AdrType(text, c.prefix_required, &prefix), c.result) << c.text;
    EXPECT_STREQ(text, c.after) << c.text;
    EXPECT_EQ(prefix, c.prefix) << c.text;
    if (c.message != nullptr) {
      // A refusal must have added "INFO:  " (two spaces) plus the message. The log is emptied
      // after each check, so a later case cannot match a line left by an earlier one.
      const std::string log = ReadFile("/var/log/orb.log");
      const std::string line = std::string("INFO:  ") + c.message + "\n";
      EXPECT_NE(log.find(line), std::string::npos) << c.text << " should log " << c.message;
      WriteFile("/var/log/orb.log", "");
    }
  }
}

// A numeric IPv4 text gives AF_INET and an IPv6 text gives AF_INET6, the latter also with 0 as
// second argument. Non-address, empty and null texts all give -1.
TEST(AddressCheckTest, GetaddrfamilyOfNumericHosts) {
  EXPECT_EQ(getaddrfamily("192.168.1.20", 1), AF_INET);
  EXPECT_EQ(getaddrfamily("fd00::1", 1), AF_INET6);
  EXPECT_EQ(getaddrfamily("::1", 0), AF_INET6);
  EXPECT_EQ(getaddrfamily("not-an-address", 1), -1);
  EXPECT_EQ(getaddrfamily("", 1), -1);
  EXPECT_EQ(getaddrfamily(nullptr, 1), -1);
}

// CalcPrefix counts the leading one bits of the mask: for "FFFF:FF80::" that is 16 + 8 + 1 = 25.
// Both "::" and an empty text give 0.
TEST(AddressCheckTest, CalcPrefixCountsMaskBits) {
  const struct {
    const char* mask;
    int prefix;
  } cases[] = {
      {"ffff:ffff:ffff:ffff::", 64},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 128},
      {"FFFF:FF80::", 25},
      {"::", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.mask);
    EXPECT_EQ(CalcPrefix(text), c.prefix) << c.mask;
  }
}

// Empty and spelled-out zero texts count as zero, but "::" does not. Code that skips zero IPv6
// fields depends on this split.
TEST(AddressCheckTest, ZeroIPv6Texts) {
  EXPECT_TRUE(IsZeroIPv6Text(""));
  EXPECT_TRUE(IsZeroIPv6Text("0::0"));
  EXPECT_TRUE(IsZeroIPv6Text("0:0:0:0:0:0:0:0"));
  EXPECT_FALSE(IsZeroIPv6Text("::"));
  EXPECT_FALSE(IsZeroIPv6Text("fd00::1"));
}

// A single word may be empty; space, newline, tab, DEL and null are all refused.
TEST(AddressCheckTest, SingleWords) {
  EXPECT_TRUE(IsSingleWord("orb7710"));
  EXPECT_TRUE(IsSingleWord("example.com"));
  EXPECT_TRUE(IsSingleWord(""));
  EXPECT_FALSE(IsSingleWord("orb 7710"));
  EXPECT_FALSE(IsSingleWord("orb\nauto eth2"));
  EXPECT_FALSE(IsSingleWord("orb\t"));
  EXPECT_FALSE(IsSingleWord("orb\x7f"));
  EXPECT_FALSE(IsSingleWord(nullptr));
}

}  // namespace
