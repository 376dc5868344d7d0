// The text description of program files, read back with CProgram.
#include <gtest/gtest.h>

#include <string>

#include "daemon/services/program_file.h"
#include "sim/receivers/civil_time.h"
#include "tools/progfile/prog_text.h"

namespace {

// Turns a civil UTC date into a broken-down time through sim::UtcSecondsOf and gmtime_r, so the
// weekday fields come from the date itself.
tm At(int year, int month, int day, int hour, int minute) {
  const time_t s = static_cast<time_t>(sim::UtcSecondsOf(year, month, day, hour, minute, 0));
  tm t{};
  gmtime_r(&s, &t);
  return t;
}

// Failures are EXPECT rather than ASSERT, so the test carries on with whatever the CProgram holds.
CProgram Loaded(const std::string& text) {
  std::string file;
  std::string error;
  EXPECT_TRUE(TranslateProgText(text, &file, &error)) << error;
  CProgram p;
  EXPECT_EQ(p.ParseProgData(reinterpret_cast<const uint8_t*>(file.data()), file.size()), 0);
  return p;
}

TEST(ProgTextTest, DescriptionReadsBackAsWritten) {
  const CProgram p = Loaded(
      "# office\n"
      "title Office building\n"
      "channel 3 date *-12-24 program 2\r\n"
      "channel 3 date 2027-12-27 program 0\n"
      "channel 3 program 1\n"
      "program 1 mon-fri 07:00 on\n"
      "program 1 mon-fri 18:00 off\n"
      "program 2 fri,sat,sun *:30 pulse 5\n"
      "program 2 daily 12:00 value 75\n");
  EXPECT_STREQ(p.Header().szText, "Office building");
  struct Case {
    int month, day, hour, minute;
    int program;
    int value;
  };
  // 2027-12-20 is a Monday.
  const Case cases[] = {{12, 20, 7, 0, 1, 129},  {12, 20, 18, 0, 1, 128}, {12, 24, 12, 0, 2, 75},
                        {12, 24, 10, 30, 2, 5},  {12, 24, 10, 31, 2, 128}, {12, 27, 7, 0, 2, 128}};
  // The 12-27 case matches the dated line with program 0 yet expects program 2, the program of the
  // latest earlier date, 12-24. The 12-24 cases come from the *-12-24 line.
  for (const Case& c : cases) {
    const tm t = At(2027, c.month, c.day, c.hour, c.minute);
    EXPECT_EQ(p.FindActualProgram(2, t), c.program) << c.month << "-" << c.day;
    EXPECT_EQ(p.FindActualCommand(c.program, t), c.value) << c.month << "-" << c.day << " " << c.hour;
  }
  // Channel 0 has no lines in the description and is expected to give program 0.
  EXPECT_EQ(p.FindActualProgram(0, At(2027, 12, 20, 7, 0)), 0);
}

TEST(ProgTextTest, WrongLinesAreNamed) {
  // Each line breaks exactly one range or keyword rule; the title line carries 41 characters.
  const char* const wrong[] = {
      "channel 65 program 1",         "channel 1 program 100",       "channel 1 date 2027-13-01 program 1",
      "channel 1 date 1990-01-01 program 1", "program 1 fri-mon 07:00 on", "program 1 mon 24:00 on",
      "program 1 mon 07:60 on",       "program 1 mon 07:00 pulse 60", "program 1 mon 07:00 value 256",
      "program 0 mon 07:00 on",       "switch 1 on",                 "title 12345678901234567890123456789012345678901",
  };
  for (const char* line : wrong) {
    std::string file;
    std::string error;
    EXPECT_FALSE(TranslateProgText(std::string("# first\n") + line + "\n", &file, &error)) << line;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << line << ": " << error;
  }
}

TEST(ProgTextTest, TooManyNodesAreRefused) {
  std::string text;
  // 1281 commands for one program overflow the node pool while 1280 fit, so the refusal comes from
  // writing, not from reading.
  for (int i = 0; i < 1281; ++i) text += "program 1 daily 07:00 on\n";
  std::string file;
  std::string error;
  EXPECT_FALSE(TranslateProgText(text, &file, &error));
  text.resize(text.size() - std::string("program 1 daily 07:00 on\n").size());
  EXPECT_TRUE(TranslateProgText(text, &file, &error)) << error;
}

}  // namespace
