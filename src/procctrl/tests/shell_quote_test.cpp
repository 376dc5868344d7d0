// Quoting of outside text for the shell: every text comes back out of a
// shell as exactly the one word it was, and texts with control characters
// are refused.
#include "src/procctrl/shell_quote.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/shell/shell_words.h"

namespace {

const char* const kAwkwardTexts[] = {
    "gen_keys",
    "",
    "two words",
    "it's",
    "''",
    "'; rm -rf /; '",
    "$(reboot)",
    "`id`",
    "a\\b",
    "\"quoted\"",
    "x > /etc/passwd",
    "*",
    "& echo",
    "umlaut \xc3\xa4",
};

// Runs "printf '%s|' <word>" with the host's /bin/sh (it prints only).
std::string HostShellWords(const std::string& word) {
  const std::string command = "printf '%s|' " + word;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(ShellQuoteTest, EveryTextIsOneWordForTheShell) {
  for (const char* text : kAwkwardTexts) {
    std::string quoted;
    ASSERT_TRUE(ShellQuote(text, &quoted)) << text;
    EXPECT_EQ(HostShellWords(quoted), std::string(text) + "|") << quoted;

    // The simulated board's command runner reads it the same way.
    std::vector<sim::SimpleCommand> commands;
    std::string error;
    ASSERT_TRUE(sim::ParseCommandLine("cmd " + quoted + " next", &commands, &error)) << quoted;
    ASSERT_EQ(commands.size(), 1u) << quoted;
    const std::vector<std::string> args = commands[0].Args();
    ASSERT_EQ(args.size(), 3u) << quoted;
    EXPECT_EQ(args[1], text);
    EXPECT_FALSE(commands[0].words[1].may_glob) << quoted;
  }
}

TEST(ShellQuoteTest, QuoteInsideTheTextIsClosedEscapedAndReopened) {
  std::string quoted;
  ASSERT_TRUE(ShellQuote("it's", &quoted));
  EXPECT_EQ(quoted, "'it'\\''s'");
  ASSERT_TRUE(ShellQuote("", &quoted));
  EXPECT_EQ(quoted, "''");
}

TEST(ShellQuoteTest, ControlCharactersAreRefused) {
  const char* const kRefused[] = {"gen_keys\nreboot", "a\rb", "tab\there", "bell\x07", "del\x7f",
                                  "\x1b[2J"};
  for (const char* text : kRefused) {
    EXPECT_TRUE(HasControlChar(text)) << text;
    std::string quoted = "untouched";
    EXPECT_FALSE(ShellQuote(text, &quoted)) << text;
    EXPECT_EQ(quoted, "untouched");
  }
  EXPECT_FALSE(HasControlChar("plain text with 'quotes' and $ signs"));
  EXPECT_FALSE(HasControlChar(nullptr));
  std::string quoted;
  EXPECT_FALSE(ShellQuote(nullptr, &quoted));
}

TEST(ShellQuoteTest, FixedBufferNeedsRoomForTheWholeWord) {
  char buffer[8];
  EXPECT_TRUE(ShellQuote("abcde", buffer, sizeof buffer));  // 'abcde' + NUL = 8
  EXPECT_STREQ(buffer, "'abcde'");
  EXPECT_FALSE(ShellQuote("abcdef", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(ShellQuote("a\nb", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

}  // namespace
