// Building telegrams: every conversion of every variable kind, escapes,
// checksums over the "CK" range, names, and the output bound.
#include <cstring>
#include <string>
#include <vector>

#include "daemon/outputs/tests/telegram/telegram_fixture.h"
#include "daemon/time/time_alarms.h"

namespace teletest {
namespace {

// Sunday is first in this list, so Thursday 2026-12-31 prints "Thu".
const char* const kWeekdays = "!WT!Son,Mon,Tue,Wed,Thu,Fri,Sat!\n";
const char* const kMonths = "!MO!Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec!\n";

// flags are the season flags handed to PrepTele. telegram holds the exact bytes expected.
struct BuildCase {
  const char* name;
  std::string lines;
  timeval instant;
  uint8_t flags;
  std::string telegram;
};

class TelegramBuild : public TelegramTest, public ::testing::WithParamInterface<BuildCase> {};

// Each row loads its own definition. byStratumORB stays at 1 from SetUp, which the quality rows
// turn into 120.
TEST_P(TelegramBuild, GivesTheBytes) {
  MustLoad(GetParam().lines);
  EXPECT_EQ(Build(GetParam().instant, GetParam().flags), GetParam().telegram);
}

// 2026-12-31 is a Thursday, day 364 of the year; 2026-03-01 a Sunday.
const timeval kNewYearsEve = At(2026, 12, 31, 23, 59, 58, 123456);
const timeval kSunday = At(2026, 3, 1, 10, 7, 5);

// Hexadecimal uses each variable's own width: 123 ms prints as "07b", day 364 as "16c" and the
// year as "7ea". %dN keeps the last N decimal digits, so 364 prints as "64". Fractions are cut,
// not rounded. Twelve-hour noon prints 00 with AMF 1, and 2027-01-01 falls in week 53. The sum of
// 0x02 and "1234" is 204. A second sum adds '2'+'0'+'4' (150), giving 354 mod 256 = 0x62. The XOR
// of the five bytes is 6.
const BuildCase kBuildCases[] = {
    {"TwoDecimalsAndCrLf", "!TV!SEK,MIN\n!TS!\"%d2:%d2\\n\"\n", kSunday, 0, "05:07\r\n"},
    {"YearInHex", "!TV!JAR\n!TS!\"%X\"\n", kSunday, 0, "7ea"},
    {"HexWidths", "!TV!MSE,HSE,ZSE,SEK,MIN,STD,MTG,JTG,DOW,KAW,MNT,SAI,AKS,SST,AMF,SYA\n"
                  "!TS!\"%X|%X|%X|%X|%X|%X|%X|%X|%X|%X|%X|%X|%X|%X|%X|%X\"\n",
     kNewYearsEve, 3, "07b|0c|1|3a|3b|17|1f|16c|04|35|c|1|1|3|1|0"},
    {"HexOfNameVariablesIsNothing", "!TV!WTG,MON,X1C,X2C\n!TS!\"%X%X%X%X-\"\n", kSunday, 0, "-"},
    {"DecimalModulo", "!TV!JAR,MSE,SEK,JTG\n!TS!\"%d2 %d4 %d1 %d2\"\n", kNewYearsEve, 0, "26 0123 8 64"},
    {"QualityFromStratum", "!TV!TMQ,TMQ\n!TS!\"%d3 %X\"\n", kSunday, 0, "120 78"},
    {"QualityModeOn", "!TQ!0!1!\n!TV!TMQ\n!TS!\"%d3\"\n", kSunday, 0, "065"},
    {"RawBytes", "!TV!JAR,JTG,SEK,MSE,MON,X2C\n!TS!\"%c%c%c%c%c%c\"\n", kNewYearsEve, 0,
     std::string("\x1a\x01\x6c\x3a\x17\x0c" "0", 7)},
    {"Names", std::string(kWeekdays) + kMonths + "!TV!WTG,MON\n!TS!\"%s %s\"\n", kNewYearsEve, 0, "Thu Dec"},
    {"NameAsHex", "!AM!am,pm!\n!TV!AMF,AMF\n!TS!\"%b %s\"\n", kNewYearsEve, 0, "706d pm"},
    {"SeasonNames", "!SA!W,S,-!\n!AK!,A!\n!ST!s0,s1,s2,s3!\n!SY!ok,al!\n!TV!SAI,AKS,SST,SYA\n!TS!\"%s%s%s%s\"\n",
     kSunday, 3, "SAs3ok"},
    {"NameOfNumberVariableIsNothing", "!TV!SEK\n!TS!\"%s|\"\n", kSunday, 0, "|"},
    {"UndefinedNamesAreNothing", "!TV!WTG\n!TS!\"<%s>\"\n", kSunday, 0, "<>"},
    {"TwelveHourAfternoon", "!PM\n!TV!STD,AMF\n!TS!\"%d2%d1\"\n", At(2026, 3, 1, 15, 0, 0), 0, "031"},
    {"TwelveHourMidnight", "!PM\n!TV!STD,AMF\n!TS!\"%d2%d1\"\n", At(2026, 3, 1, 0, 30, 0), 0, "000"},
    {"TwelveHourNoon", "!PM\n!TV!STD,AMF\n!TS!\"%d2%d1\"\n", At(2026, 3, 1, 12, 0, 0), 0, "001"},
    {"TwentyFourHour", "!TV!STD,AMF\n!TS!\"%d2%d1\"\n", At(2026, 3, 1, 15, 0, 0), 0, "151"},
    {"DayOfWeekSundayMode0", "!DW!0!\n!TV!DOW\n!TS!\"%d1\"\n", kSunday, 0, "0"},
    {"DayOfWeekSundayMode1", "!DW!1!\n!TV!DOW\n!TS!\"%d1\"\n", kSunday, 0, "1"},
    {"DayOfWeekSundayMode2", "!DW!2!\n!TV!DOW\n!TS!\"%d1\"\n", kSunday, 0, "6"},
    {"DayOfWeekSundayMode3", "!DW!3!\n!TV!DOW\n!TS!\"%d1\"\n", kSunday, 0, "7"},
    {"DayOfWeekThursdayMode2", "!DW!2!\n!TV!DOW\n!TS!\"%d1\"\n", kNewYearsEve, 0, "3"},
    {"DayOfWeekThursdayMode3", "!DW!3!\n!TV!DOW\n!TS!\"%d1\"\n", kNewYearsEve, 0, "4"},
    {"WeekOfFirstThursday", "!TV!KAW\n!TS!\"%d2\"\n", At(2026, 1, 1, 0, 0, 0), 0, "01"},
    {"WeekOfFirstFridayIs53", "!TV!KAW\n!TS!\"%d2\"\n", At(2027, 1, 1, 0, 0, 0), 0, "53"},
    {"WeekOfMarch", "!TV!KAW\n!TS!\"%d2\"\n", kSunday, 0, "09"},
    {"WeekOfLastDay", "!TV!KAW\n!TS!\"%d2\"\n", kNewYearsEve, 0, "53"},
    {"SeasonStandard", "!TV!SAI,AKS,SST\n!TS!\"%d1%d1%d1\"\n", kSunday, 0, "000"},
    {"SeasonAnnounced", "!TV!SAI,AKS,SST\n!TS!\"%d1%d1%d1\"\n", kSunday, 1, "011"},
    {"SeasonSummer", "!TV!SAI,AKS,SST\n!TS!\"%d1%d1%d1\"\n", kSunday, 2, "102"},
    {"SeasonSummerAnnounced", "!TV!SAI,AKS,SST\n!TS!\"%d1%d1%d1\"\n", kSunday, 3, "113"},
    {"SeasonUtc", "!TV!SAI,AKS,SST\n!TS!\"%d1%d1%d1\"\n", kSunday, TELE_SEASON_UTC, "211"},
    {"FractionsOfSecond", "!TV!MSE,HSE,ZSE\n!TS!\"%d3.%d2.%d1\"\n", kNewYearsEve, 0, "123.12.1"},
    {"Escapes", "!TS!\"%%\\\"\\\\\\x41\\x0d\\n\"\n", kSunday, 0, "%\"\\A\r\r\n"},
    {"UnknownConversionSkipped", "!TV!SEK\n!TS!\"a%qb%d2\"\n", kSunday, 0, "ab05"},
    {"MoreConversionsThanEntries", "!TV!SEK\n!TS!\"%d2%d2x\"\n", kSunday, 0, "05x"},
    {"BinaryLiterals", "!TS!\"\x01\xfe\"\n", kSunday, 0, "\x01\xfe"},
    // Checksums: STX, "1234", then the checksum at position 5.
    {"SumFromCkStart", "!CK!1,0!\n!TV!CHS\n!TS!\"\\x021234%c\"\n", kSunday, 0, "\x02" "1234\xca"},
    // A later checksum covers the earlier one's bytes.
    {"SumOfAllBefore", "!TV!CHS,CHS\n!TS!\"\\x021234%d3%X\"\n", kSunday, 0, "\x02" "1234204" "62"},
    {"SumUpToCkEnd", "!CK!0,3!\n!TV!CHS\n!TS!\"\\x021234%d3\"\n", kSunday, 0, "\x02" "1234101"},
    {"SumCkEndBeyondPosition", "!CK!1,50!\n!TV!CHS\n!TS!\"\\x021234%d3\"\n", kSunday, 0, "\x02" "1234202"},
    {"SumNegativeEnd", "!CK!1,-5!\n!TV!CHS\n!TS!\"\\x021234%d3\"\n", kSunday, 0, "\x02" "1234202"},
    {"SumStartBeyondPosition", "!CK!9,0!\n!TV!CHS\n!TS!\"\\x021234%d3\"\n", kSunday, 0, "\x02" "1234000"},
    {"XorForms", "!TV!XCH,XCH,X1C,XCH\n!TS!\"\\x021234%c%X%c%d3\"\n", kSunday, 0,
     std::string("\x02" "1234\x06", 6) + "00" + "0" + "048"},
    {"XorLowNibble", "!TV!X1C\n!TS!\"\\x021234%c\"\n", kSunday, 0, "\x02" "12346"},
    {"XorFromCkStart", "!CK!1,0!\n!TV!XCH\n!TS!\"\\x021234%d3\"\n", kSunday, 0, "\x02" "1234004"},
};

INSTANTIATE_TEST_SUITE_P(Conversions, TelegramBuild, ::testing::ValuesIn(kBuildCases), CaseName());

// "SYA" is 1 while alarm 16, 17 or 19 is set.
TEST_F(TelegramTest, SyncAlarmVariableFollowsTheThreeAlarms) {
  // SYA alone, so the telegram is that one digit.
  MustLoad("!TV!SYA\n!TS!\"%d1\"\n");
  const struct {
    int alarm;
    const char* sya;
  } cases[] = {{ALARM_NOT_SYNCHRONISED, "1"}, {17, "1"}, {ALARM_NTP_NO_PEER, "1"}, {18, "0"}, {20, "0"}};
  for (const auto& c : cases) {
    // Only this case's alarm is set, so none carries over from the previous case.
    ClearAllAlarms(stAlarm);
    SetAlarm(stAlarm, c.alarm);
    EXPECT_EQ(Build(kSunday), c.sya) << "alarm " << c.alarm;
  }
  // With no alarm set, SYA is 0.
  ClearAllAlarms(stAlarm);
  EXPECT_EQ(Build(kSunday), "0");
}

struct FailCase {
  const char* name;
  const char* format;  // handed to PrepTeleStr as it stands
  const char* console;
};

class TelegramBuildFails : public TelegramTest, public ::testing::WithParamInterface<FailCase> {};

// No definition is loaded; PrepTeleStr works on the given format text alone.
TEST_P(TelegramBuildFails, ReturnsMinusOneWithItsConsoleLine) {
  uint8_t out[64];
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(tele_.PrepTeleStr(GetParam().format, kSunday, 0, out, sizeof(out)), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().console);
}

// A format must open with a quote. Running out of text before the closing quote, even right after
// % or a backslash, is an overrun. \t is not an accepted escape, and %d7 is refused as a decimal
// length.
const FailCase kFailCases[] = {
    {"Overrun", "\"abc", "PrepTeleStr: overrun\n"},
    {"OverrunAfterPercent", "\"abc%", "PrepTeleStr: overrun\n"},
    {"OverrunAfterBackslash", "\"abc\\", "PrepTeleStr: overrun\n"},
    {"WrongQuotedChar", "\"a\\tb\"", "PrepTeleStr: wrong quoted char\n"},
    {"WrongLengthDecimal", "\"ab%d7\"", "PrepTeleStr: Wrong length decimal 2\n"},
    {"NoStartSign", "abc\"", "PrepTeleStr: no start sign\n"},
};

INSTANTIATE_TEST_SUITE_P(Formats, TelegramBuildFails, ::testing::ValuesIn(kFailCases), CaseName());

// The unknown %n is reported and skipped, and "a" and "b" still make a two-byte telegram.
TEST_F(TelegramTest, WrongFormatCharIsSkippedWithItsConsoleLine) {
  uint8_t out[8];
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(tele_.PrepTeleStr("\"a%nb\"", kSunday, 0, out, sizeof(out)), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PrepTeleStr: wrong format char\n");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "ab");
}

// The telegram never passes the capacity it is given: one that does not fit
// fails and leaves the bytes after the capacity alone.
TEST_F(TelegramTest, NeverWritesPastTheCapacity) {
  // 100 names of 19 bytes as hexadecimal: 3800 bytes.
  MustLoad("!AM!" + std::string(19, 'n') + "," + std::string(19, 'm') + "!\n!TV!" +
           Repeat("AMF", TELE_VAR_LIST_MAX, ",") + "\n!TS!\"" + Repeat("%b", TELE_VAR_LIST_MAX, "") + "\"\n");
  // Sixteen guard bytes of 0xA5 after the capacity reveal any write past it.
  std::vector<uint8_t> out(TELE_MAX_LEN + 16, 0xA5);
  EXPECT_EQ(tele_.PrepTele(kSunday, 0, out.data(), TELE_MAX_LEN), -1);
  for (size_t i = TELE_MAX_LEN; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << i;

  // Ten literal bytes fit a capacity of exactly 10. With 9 the build fails and leaves byte 9
  // alone, and capacity 0 also fails.
  MustLoad("!TS!\"0123456789\"\n");
  EXPECT_EQ(tele_.PrepTele(kSunday, 0, out.data(), 10), 10);
  std::fill(out.begin(), out.end(), 0xA5);
  EXPECT_EQ(tele_.PrepTele(kSunday, 0, out.data(), 9), -1);
  EXPECT_EQ(out[9], 0xA5);
  EXPECT_EQ(tele_.PrepTele(kSunday, 0, out.data(), 0), -1);
}

// ck is a definition body; sum and x are the expected CheckSum and CheckSumXOR over bytes.
struct SumCase {
  const char* ck;  // "" for no "CK" line
  std::vector<uint8_t> bytes;
  uint8_t sum;
  uint8_t x;
};

class TelegramChecksums : public TelegramTest, public ::testing::WithParamInterface<SumCase> {};

TEST_P(TelegramChecksums, OverTheConfiguredRange) {
  MustLoad(GetParam().ck);
  const std::vector<uint8_t>& b = GetParam().bytes;
  EXPECT_EQ(tele_.CheckSum(b.data(), b.size()), GetParam().sum);
  EXPECT_EQ(tele_.CheckSumXOR(b.data(), b.size()), GetParam().x);
}

// Sums wrap at 256: three 0xff bytes give 0x2fd, so 0xfd. With a CK line, the start skips leading
// bytes and an end of 0 means the whole length. With 1,2 only byte 1 counts, an end of 9 is cut to
// the length, and a start at or beyond the length gives 0.
INSTANTIATE_TEST_SUITE_P(Ranges, TelegramChecksums,
                         ::testing::Values(SumCase{"", {}, 0, 0}, SumCase{"", {0x80, 0x80, 0x01}, 0x01, 0x01},
                                           SumCase{"", {0xff, 0xff, 0xff}, 0xfd, 0xff},
                                           SumCase{"!CK!1,0!\n", {0x10, 0x01, 0x02}, 0x03, 0x03},
                                           SumCase{"!CK!1,2!\n", {0x10, 0x01, 0x02}, 0x01, 0x01},
                                           SumCase{"!CK!0,9!\n", {0x10, 0x01, 0x02}, 0x13, 0x13},
                                           SumCase{"!CK!3,0!\n", {0x10, 0x01, 0x02}, 0x00, 0x00},
                                           SumCase{"!CK!5,0!\n", {0x10, 0x01, 0x02}, 0x00, 0x00}));

// The characters just outside the digit and letter ranges ('/', ':', '@', '`', 'G', 'g'), as well
// as 0 and 0xff, all give -1.
TEST(TelegramDigits, HexDigitsEitherCase) {
  const struct {
    int c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1},
               {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {0, -1},  {0xff, -1}};
  for (const auto& c : cases) EXPECT_EQ(CTelegram::AsciiToHex(c.c), c.value) << c.c;
}

// The result is the count of characters read, and only the first length of them are read: "12ab"
// with length 2 gives 12. A sign, a space, a non-digit or a value above INT32_MAX gives -1, and
// length 0 gives 0.
TEST(TelegramDigits, DecimalTextOfAGivenLength) {
  const struct {
    const char* text;
    int length;
    int result;
    int32_t value;
  } cases[] = {{"0042", 4, 4, 42},        {"12ab", 2, 2, 12},         {"1a", 2, -1, 0},
               {"-1", 2, -1, 0},          {" 1", 2, -1, 0},           {"", 0, 0, 0},
               {"2147483647", 10, 10, INT32_MAX}, {"2147483648", 10, -1, 0}, {"99999999999999999999", 20, -1, 0}};
  for (const auto& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(CTelegram::AsciiToDec(c.text, c.length, value), c.result) << c.text;
    if (c.result >= 0) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace teletest
