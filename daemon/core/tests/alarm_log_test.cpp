// The alarm log: line format (60 characters, name padded to 22), local time
// of the internal season, and the file rule: a missing file is created, one
// of at most 59 bytes is written over from its start, a longer one appended to.
#include "daemon/core/alarm_log.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>

#include "daemon/core/tests/control_fixture.h"
#include "src/orb_util/season_table.h"

namespace {

constexpr int kCentralEurope = 30;
// 2024-01-15 12:34:56 UTC (winter) and 2024-07-15 12:34:56 UTC (summer).
constexpr time_t kWinter = 1705322096;
constexpr time_t kSummer = 1721046896;

timeval At(time_t t) {
  timeval tv{};
  tv.tv_sec = t;
  return tv;
}

TEST(AlarmLogLine, SetAndClearedLinesAreSixtyCharacters) {
  struct tm local {};
  local.tm_year = 124;  // 2024
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  char line[128];

  int len = FormatAlarmLogLine(line, sizeof(line), 2, true, "Power fail input 1", local);
  EXPECT_STREQ(line, "Alarm 02 set:   \"Power fail input 1    \"  07:08:09 05.01.24\n");
  EXPECT_EQ(len, 60);

  len = FormatAlarmLogLine(line, sizeof(line), 45, false, "Switch: no time zone", local);
  EXPECT_STREQ(line, "Alarm 45 clear: \"Switch: no time zone  \"  07:08:09 05.01.24\n");
  EXPECT_EQ(len, 60);

  len = FormatAlarmLogLine(line, sizeof(line), 0, true, "", local);
  EXPECT_EQ(len, static_cast<int>(ALARM_LOG_LINE_LEN));
  local.tm_year = 99;  // years before 2000 keep their two digits
  FormatAlarmLogLine(line, sizeof(line), 0, false, "", local);
  EXPECT_NE(std::string(line).find(" 05.01.99\n"), std::string::npos) << line;
}

class AlarmLogTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ctltest::ControlTest::SetUp();
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
    ASSERT_TRUE(InitMenuTables(0));
    stGenConfig.byInternalSeason = kCentralEurope;
  }
};

TEST_F(AlarmLogTest, MissingFileIsCreatedWithOneLineInLocalTime) {
  SetAlarmLog(2, 1, At(kWinter));
  EXPECT_EQ(AlarmLog(), "Alarm 02 set:   \"Power fail input 1    \"  13:34:56 15.01.24\n");
  EXPECT_EQ(ctltest::CountOf(Log(), "INFO:  SetAlarmLog: New error-logfile"), 1);

  SetAlarmLog(2, 0, At(kSummer));
  EXPECT_EQ(AlarmLog(),
            "Alarm 02 set:   \"Power fail input 1    \"  13:34:56 15.01.24\n"
            "Alarm 02 clear: \"Power fail input 1    \"  14:34:56 15.07.24\n");
  EXPECT_EQ(ctltest::CountOf(Log(), "SetAlarmLog: New error-logfile"), 1);
}

TEST_F(AlarmLogTest, ShortFileIsWrittenOverLongerFileAppendedTo) {
  const std::string line = "Alarm 03 set:   \"Supply U1 too low     \"  13:34:56 15.01.24\n";
  struct Case {
    size_t size;
    bool appended;
  };
  for (const Case& c : {Case{40, false}, Case{59, false}, Case{60, true}, Case{200, true}}) {
    const std::string old(c.size, 'x');
    WriteFile(ALARM_LOG_FILE, old);
    SetAlarmLog(3, 1, At(kWinter));
    EXPECT_EQ(AlarmLog(), c.appended ? old + line : line) << "size " << c.size;
  }
  // The two files that were written over were announced as new.
  EXPECT_EQ(ctltest::CountOf(Log(), "SetAlarmLog: New error-logfile"), 2);
}

TEST_F(AlarmLogTest, MissingNameGivesAnEmptyPaddedName) {
  ClearMenuTables();
  SetAlarmLog(46, 1, At(kWinter));
  EXPECT_EQ(AlarmLog(), "Alarm 46 set:   \"                      \"  13:34:56 15.01.24\n");
}

}  // namespace
