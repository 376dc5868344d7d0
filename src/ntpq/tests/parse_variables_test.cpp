// The variable list of a response: separators, quoted values, names without
// value, and the end of the list at junk after a quoted value.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "src/ntpq/control_client.h"

namespace ntpq {
namespace {

// One labelled input and the variables ParseVariables must return, in order.
struct ListCase {
  const char* label;
  std::string text;
  std::vector<Variable> expected;
};

// On failure, gtest prints the label instead of the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.label; }

class ParseVariablesTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ParseVariablesTest, SplitsAsTheQueryProgram) {
  const ListCase& c = GetParam();
  std::vector<Variable> got = ParseVariables(c.text);
  // The sizes are asserted first so the loop never indexes past either list.
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, c.expected[i].name) << i;
    EXPECT_EQ(got[i].value, c.expected[i].value) << i;
    EXPECT_EQ(got[i].quoted, c.expected[i].quoted) << i;
  }
}

// Traced: commas, CR and LF separate. Spaces around names and values are dropped ("b = 7 " gives b
// and 7), but a space inside a value stays ("1 2"). An unterminated quote takes the rest of the
// text. Anything but a separator after a closing quote empties the whole result. An embedded NUL
// stays in the value. Each label becomes a test name, so labels must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParseVariablesTest,
    ::testing::Values(
        ListCase{"Empty", "", {}},
        ListCase{"OnlySeparators", " ,\r\n, ", {}},
        ListCase{"DaemonLines",
                 "version=\"ntpd 4.2.8\", leap=00,\r\nstratum=2, offset=-0.123\r\n",
                 {{"version", "ntpd 4.2.8", true}, {"leap", "00", false}, {"stratum", "2", false},
                  {"offset", "-0.123", false}}},
        ListCase{"CommaInsideQuotes", "a=\"x, y\",b=1", {{"a", "x, y", true}, {"b", "1", false}}},
        ListCase{"NameWithoutValue", "flash, b = 7 ,c", {{"flash", "", false}, {"b", "7", false}, {"c", "", false}}},
        ListCase{"EmptyValue", "a=,b=2", {{"a", "", false}, {"b", "2", false}}},
        ListCase{"UnterminatedQuote", "a=1,b=\"open", {{"a", "1", false}, {"b", "open", true}}},
        ListCase{"JunkAfterQuoteEndsList", "a=\"x\"y,b=2", {}},
        ListCase{"ValueEndsAtCarriageReturn", "a=1 2\rb=3", {{"a", "1 2", false}, {"b", "3", false}}},
        ListCase{"EmbeddedNul",
                 std::string("a=1\0x,b=2", 9),
                 {{"a", std::string("1\0x", 3), false}, {"b", "2", false}}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace ntpq
