// Received bytes: command texts switch the send mode; telegrams decode back
// to the time, season state and quality they were built from; anything
// else is refused without reading past the received length.
#include <string>
#include <vector>

#include "daemon/outputs/tests/telegram/telegram_fixture.h"

namespace teletest {
namespace {

// Four command lines. In each, the second field is the command's number and the third equals its
// text's length. "SEC" and "SE" are both prefixes of "SECOND", so that row settles which command
// wins.
const char* const kCommands = "!CS!2!4!\"STOP\"\n!CS!3!4!\"ONCE\"\n!CS!5!3!\"SEC\"\n!CS!6!2!\"SE\"\n";
// The nine variables fill the nine conversions in order between the bytes 0x02 and 0x03. So
// 2026-06-15 10:00:00 in standard time at stratum 1 reads "15.06.26 10:00:00 00 120", and the
// refused rows below alter this text.
const char* const kCommon = "!TV!MTG,MNT,JAR,STD,MIN,SEK,SAI,SST,TMQ\n"
                            "!TS!\"\\x02%d2.%d2.%d2 %d2:%d2:%d2 %d1%d1 %d3\\x03\"\n";

// The result CheckTele must return, and the send mode tele_ must hold afterwards.
struct CommandCase {
  const char* name;
  std::string received;
  int result;
  int32_t mode;
};

class TelegramCommands : public TelegramTest, public ::testing::WithParamInterface<CommandCase> {};

// Each case gets a fresh fixture, so the mismatch rows show that the mode stays at
// TELE_SEND_DEFAULT when nothing matches.
TEST_P(TelegramCommands, FirstCommandTextThatIsAPrefixSetsTheMode) {
  MustLoad(std::string(kCommands) + kCommon);
  timeval tv = At(2026, 6, 15, 10, 0, 0);
  uint8_t season = 0;
  EXPECT_EQ(Check(GetParam().received, tv, season), GetParam().result);
  EXPECT_EQ(tele_.SendMode(), GetParam().mode);
}

// A command matches when its text is a prefix of the received bytes from byte 0. So "STOP\r\n"
// still stops, while "ST" (shorter than every command) and "xSTOP" do not. "SECOND" takes "SEC",
// number 5, over "SE", number 6.
const CommandCase kCommandCases[] = {
    {"Stop", "STOP", TELE_CHECK_COMMAND, TELE_SEND_STOP},
    {"StopWithLineEnd", "STOP\r\n", TELE_CHECK_COMMAND, TELE_SEND_STOP},
    {"Once", "ONCE", TELE_CHECK_COMMAND, TELE_SEND_ONCE_NOW},
    {"LowerNumberFirst", "SECOND", TELE_CHECK_COMMAND, TELE_SEND_EVERY_SECOND},
    {"ShorterCommand", "SE", TELE_CHECK_COMMAND, TELE_SEND_EVERY_MINUTE},
    {"PartOfACommand", "ST", TELE_CHECK_MISMATCH, TELE_SEND_DEFAULT},
    {"CommandNotAtStart", "xSTOP", TELE_CHECK_MISMATCH, TELE_SEND_DEFAULT},
    {"Empty", "", TELE_CHECK_MISMATCH, TELE_SEND_DEFAULT},
};

INSTANTIATE_TEST_SUITE_P(Texts, TelegramCommands, ::testing::ValuesIn(kCommandCases), CaseName());

// A command text is prepared like a telegram: escapes and conversions.
TEST_F(TelegramTest, CommandTextsArePreparedLikeTelegrams) {
  // The number field is read as a hexadecimal digit, so "a" is command 10. In its text, \n becomes
  // CR LF and %d2 comes out as 00, giving the five bytes "T00\r\n" that its length field names.
  MustLoad("!TV!SEK\n!CS!a!5!\"T%d2\\n\"\n!CS!4!2!\"\\x1b!\"\n");
  EXPECT_STREQ(tele_.CommandText(10), "T00\r\n");
  EXPECT_STREQ(tele_.CommandText(4), "\x1b!");
  timeval tv{};
  uint8_t season = 0;
  EXPECT_EQ(Check("T00\r\n", tv, season), TELE_CHECK_COMMAND);
  EXPECT_EQ(tele_.SendMode(), TELE_SEND_INTERVAL);
  EXPECT_EQ(Check("\x1b!", tv, season), TELE_CHECK_COMMAND);
  EXPECT_EQ(tele_.SendMode(), TELE_SEND_ONCE_SECOND);
}

// flags go to PrepTele as the season flags and stratum into byStratumORB before building. quality
// and season are what CheckTele must return and write back.
struct RoundTripCase {
  const char* name;
  std::string lines;
  timeval instant;
  uint8_t flags;
  uint8_t stratum;
  int quality;
  uint8_t season;
};

class TelegramRoundTrip : public TelegramTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The built telegram decodes, from an unrelated given time, to the instant,
// the season state and the quality it was built from.
TEST_P(TelegramRoundTrip, RecoversTimeSeasonAndQuality) {
  const RoundTripCase& c = GetParam();
  MustLoad(c.lines);
  byStratumORB.store(c.stratum);
  const std::string telegram = Build(c.instant, c.flags);
  ASSERT_NE(telegram, "<error>");
  // Decoding starts from a time unrelated to the instant, so each recovered field must come from
  // the telegram.
  timeval tv = At(2031, 2, 3, 4, 5, 6, 0);
  // Instants with zero microseconds pair with formats that carry no fraction of a second. Zeroing
  // the start value keeps the microsecond check independent of whether decoding writes tv_usec.
  if (c.instant.tv_usec == 0) tv.tv_usec = 0;
  uint8_t season = 77;
  // A vector of exactly the telegram's size has no terminating zero behind it, unlike the string's
  // buffer.
  const std::vector<uint8_t> data(telegram.begin(), telegram.end());  // exactly the received bytes
  EXPECT_EQ(tele_.CheckTele(tv, season, data.data(), data.size()), c.quality) << telegram;
  EXPECT_EQ(tv.tv_sec, c.instant.tv_sec) << telegram;
  EXPECT_EQ(tv.tv_usec, c.instant.tv_usec) << telegram;
  EXPECT_EQ(season, c.season) << telegram;
}

const char* const kNames = "!WT!Sun,Mon,Tue,Wed,Thu,Fri,Sat!\n!MO!Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec!\n"
                           "!AM!AM,PM!\n!SA!WZ,SZ,UTC!\n";

// Quality tracks the stratum, as the rows show: 1 gives 120, 2 gives 112 and 16 gives 0. With the
// "TQ" line, stratum 3 comes back as 3. Formats without TMQ give -1. 2028-12-31 is day 365
// counting from 0, which needs a second byte under %c.
const RoundTripCase kRoundTripCases[] = {
    {"CommonStandard", kCommon, At(2026, 1, 15, 8, 30, 0), 0, 1, 120, 0},
    {"CommonAnnounced", kCommon, At(2026, 3, 29, 0, 59, 59), 1, 2, 112, 1},
    {"CommonSummer", kCommon, At(2026, 7, 4, 23, 0, 1), 2, 1, 120, 2},
    {"CommonSummerAnnounced", kCommon, At(2026, 10, 25, 0, 30, 0), 3, 16, 0, 3},
    {"CommonUtc", kCommon, At(2037, 12, 31, 23, 59, 59), TELE_SEASON_UTC, 1, 120, TELE_SEASON_UTC},
    {"HexTwelveHourWithChecksum",
     "!PM\n!TQ!0!1!\n!TV!MTG,MNT,JAR,STD,AMF,MIN,SEK,MSE,AKS,SAI,TMQ,CHS,XCH\n"
     "!TS!\"%X-%X-%X %X%X:%X:%X.%X %X%X q%X %X%c\"\n",
     At(2026, 11, 30, 21, 5, 9, 456000), 3, 3, 3, 3},
    {"NamesAndRawBytes",
     std::string(kNames) + "!PM\n!TV!WTG,MTG,MON,JAR,STD,AMF,MIN,SEK,HSE,SAI,X1C,X2C\n"
                           "!TS!\"%s %d2 %s %c %d2%s %c%c.%d2 %s%c%c\"\n",
     At(2026, 5, 9, 12, 0, 30, 120000), 2, 1, -1, 2},
    {"NamesAsHex", std::string(kNames) + "!TV!MON,MTG,JAR,STD,MIN,SEK,ZSE,SAI\n!TS!\"%b%d2%d4%d2%d2%d2.%d1%b\"\n",
     At(2026, 12, 24, 18, 0, 0, 700000), 0, 1, -1, 0},
    {"DayOfYearTwoBytes", "!TV!JAR,JTG,STD,MIN,SEK\n!TS!\"%d4 %c %d2%d2%d2\"\n", At(2028, 12, 31, 6, 7, 8), 0, 1, -1,
     0},
    {"DayOfYearDecimal", "!TV!JAR,JTG,STD,MIN,SEK\n!TS!\"%d4 %d3 %d2%d2%d2\"\n", At(2027, 3, 1, 6, 7, 8), 0, 1, -1,
     0},
    {"TwoDigitYearAsByte", "!TV!JAR,MNT,MTG,STD,MIN,SEK\n!TS!\"%c%c%c%c%c%c\"\n", At(2030, 1, 2, 3, 4, 5), 0, 1, -1,
     0},
};

INSTANTIATE_TEST_SUITE_P(Formats, TelegramRoundTrip, ::testing::ValuesIn(kRoundTripCases), CaseName());

struct RefusedCase {
  const char* name;
  std::string lines;
  std::string received;
  const char* console;
};

class TelegramRefused : public TelegramTest, public ::testing::WithParamInterface<RefusedCase> {};

// Data that does not match gives -1 with its console line and leaves the
// given time alone.
TEST_P(TelegramRefused, MinusOneWithTheConsoleLine) {
  const RefusedCase& c = GetParam();
  MustLoad(c.lines);
  // Nonzero microseconds and season 9 reveal any write by a refused decode.
  const timeval given = At(2026, 6, 15, 10, 0, 0, 250000);
  timeval tv = given;
  uint8_t season = 9;
  const std::vector<uint8_t> data(c.received.begin(), c.received.end());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(tele_.CheckTele(tv, season, data.data(), data.size()), TELE_CHECK_MISMATCH);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console);
  EXPECT_EQ(tv.tv_sec, given.tv_sec);
  EXPECT_EQ(tv.tv_usec, given.tv_usec);
  EXPECT_EQ(season, 9);
}

// In "n wrong char k", n names the failing literal (1 %%, 2 \", 3 \\, 4 \n, 5 other bytes and \x
// escapes) and k its received offset. A failing conversion reports where it starts, so "10:0"
// fails at 13. '0' plus '7' sums to 0x67 (103), so "104" is refused. Their XOR is 7, so "008" is
// refused.
const RefusedCase kRefusedCases[] = {
    {"WrongFirstByte", kCommon, "\x03" "15.06.26 10:00:00 00 120\x03", "CheckTele: 5 wrong char 0\n"},
    {"Truncated", kCommon, "\x02" "15.06.26 10:0", "CheckTele: GetDecVarFromTele wrong 13\n"},
    {"TruncatedAtLiteral", kCommon, "\x02" "15.06.26", "CheckTele: 5 wrong char 9\n"},
    {"NotADigit", kCommon, "\x02" "15.0x.26 10:00:00 00 120\x03", "CheckTele: GetDecVarFromTele wrong 4\n"},
    {"MinuteOutOfRange", kCommon, "\x02" "15.06.26 10:61:00 00 120\x03", "CheckTele: time out of range\n"},
    {"MonthZero", kCommon, "\x02" "15.00.26 10:00:00 00 120\x03", "CheckTele: time out of range\n"},
    {"HourOutOfRange", kCommon, "\x02" "15.06.26 24:00:00 00 120\x03", "CheckTele: time out of range\n"},
    {"Empty", kCommon, "", "CheckTele: 5 wrong char 0\n"},
    {"PercentLiteral", "!TS!\"a%%\"\n", "a#", "CheckTele: 1 wrong char 1\n"},
    {"QuoteLiteral", "!TS!\"a\\\"\"\n", "a#", "CheckTele: 2 wrong char 1\n"},
    {"BackslashLiteral", "!TS!\"a\\\\\"\n", "a#", "CheckTele: 3 wrong char 1\n"},
    {"CrLfLiteral", "!TS!\"a\\n\"\n", "a\r#", "CheckTele: 4 wrong char 2\n"},
    {"HexEscapeLiteral", "!TS!\"a\\x7f\"\n", "a#", "CheckTele: 5 wrong char 1\n"},
    {"SumWrong", "!TV!SEK,CHS\n!TS!\"%d2%d3\"\n", "07104", "CheckTele: GetDecVarFromTele wrong 2\n"},
    {"SumHexWrong", "!TV!SEK,CHS\n!TS!\"%d2%X\"\n", "0768", "CheckTele: GetHexVarFromTele wrong 2\n"},
    {"SumByteWrong", "!TV!SEK,CHS\n!TS!\"%d2%c\"\n", "07x", "CheckTele: GetCharVarFromTele wrong 2\n"},
    {"XorWrong", "!TV!SEK,XCH\n!TS!\"%d2%d3\"\n", "07008", "CheckTele: GetDecVarFromTele wrong 2\n"},
    {"XorNibbleWrong", "!TV!SEK,X1C\n!TS!\"%d2%c\"\n", "078", "CheckTele: GetCharVarFromTele wrong 2\n"},
    {"ZeroCharWrong", "!TV!SEK,X2C\n!TS!\"%d2%c\"\n", "07o", "CheckTele: GetCharVarFromTele wrong 2\n"},
    {"HexNotAHexDigit", "!TV!JAR\n!TS!\"%X\"\n", "7eg", "CheckTele: GetHexVarFromTele wrong 0\n"},
    {"HexTruncated", "!TV!JAR\n!TS!\"%X\"\n", "7e", "CheckTele: GetHexVarFromTele wrong 0\n"},
    {"DayOfYearTruncated", "!TV!JTG\n!TS!\"%c\"\n", "\x01", "CheckTele: GetCharVarFromTele wrong 0\n"},
    {"UnknownName", "!WT!Sun,Mon,Tue,Wed,Thu,Fri,Sat!\n!TV!WTG\n!TS!\"%s\"\n", "Son",
     "CheckTele: GetStringVarFromTele wrong 0\n"},
    {"NoFormat", "", "abc", "CheckTele: no telegram format\n"},
};

INSTANTIATE_TEST_SUITE_P(Data, TelegramRefused, ::testing::ValuesIn(kRefusedCases), CaseName());

// Bytes after the format's end are ignored; a format without "TMQ" decodes
// the time and gives -1 as its quality.
TEST_F(TelegramTest, TrailingBytesIgnoredAndNoQualityIsMinusOne) {
  // Only hour and minute come from the bytes. The date stays that of the given time, and the
  // season is written as 0 although the format has no season variable.
  MustLoad("!TV!STD,MIN\n!TS!\"%d2:%d2\"\n");
  timeval tv = At(2026, 6, 15, 10, 0, 0);
  uint8_t season = 5;
  EXPECT_EQ(Check("13:45 and more", tv, season), -1);
  EXPECT_EQ(tv.tv_sec, At(2026, 6, 15, 13, 45, 0).tv_sec);
  EXPECT_EQ(season, 0);
}

// With the quality mode on, a received quality below 64 is 0, never a
// negative value that reads as a command or a mismatch.
TEST_F(TelegramTest, QualityModeNeverGivesANegativeQuality) {
  // In quality mode the received value minus 64 is the quality, floored at 0. "65" gives 1 and
  // "80" gives 16, while "62" and "64" give 0, clear of the negative result codes.
  MustLoad("!TQ!0!1!\n!TV!TMQ\n!TS!\"%d2\"\n");
  const struct {
    const char* received;
    int quality;
  } cases[] = {{"62", 0}, {"00", 0}, {"64", 0}, {"65", 1}, {"80", 16}};
  for (const auto& c : cases) {
    timeval tv = At(2026, 6, 15, 10, 0, 0);
    uint8_t season = 0;
    EXPECT_EQ(Check(c.received, tv, season), c.quality) << c.received;
  }
}

}  // namespace
}  // namespace teletest
