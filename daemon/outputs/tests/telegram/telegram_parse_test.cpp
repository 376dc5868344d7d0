// Loading definition files: line kinds, every keyword's accepted and
// refused arguments, the result (0, -1 or the first bad line) and the
// console lines.
#include <string>

#include "daemon/outputs/tests/telegram/telegram_fixture.h"

namespace teletest {
namespace {

// One row of the load table: the definition text and what Load must return. The result is 0 when
// the file is accepted, -1 when no type line or end line is reached ("NoTypeLine", "NoEndLine",
// "Empty"), and otherwise the 1-based number of the first refused line. "LaterBadLineNotReached"
// returns 2, not 3, so loading stops at the first refusal.
struct LoadCase {
  const char* name;
  std::string text;
  int result;
};

// Each row of kLoadCases becomes its own test, named through CaseName() from the row's name field.
class TelegramLoad : public TelegramTest, public ::testing::WithParamInterface<LoadCase> {};

// Only the return value is compared here; the console lines are checked separately in
// TelegramLoadMessages.
TEST_P(TelegramLoad, ResultIsZeroMinusOneOrTheFirstBadLine) { EXPECT_EQ(Load(GetParam().text), GetParam().result); }

const LoadCase kLoadCases[] = {
    {"Minimal", "!TEL\n!EE\n", 0},
    {"TypeAfterEnd", "!EE\n!MTS\n", 0},
    {"CtcType", "!CTC\n!EE\n", 0},
    {"EndWithBang", "!TEL\n!EE!\n", 0},
    {"EndFollowedByText", "!TEL\n!EEx\n", 2},
    {"TwelveHourWithBang", Def("!PM!\n"), 0},
    {"NoEndLine", "!TEL\n!TS!\"x\"\n", -1},
    {"NoTypeLine", "!TS!\"x\"\n!EE\n", -1},
    {"Empty", "", -1},
    {"CommentsTitlesAndPlainLines", Def("; !XX!comment\n@ title !XX!\nplain text\n\n"), 0},
    {"TextBeforeTheMarkIgnored", "junk !TEL\nmore junk;!XX\n!EE\n", 0},
    {"CrLfLineEnds", "!TEL\r\n!TS!\"a\"\r\n!EE\r\n", 0},
    {"UnknownKeyword", Def("!TS!\"x\"\n!XY!1!\n"), 3},
    {"TwoLetterKeywordWithoutBang", Def("!TS\"x\"\n"), 2},
    {"LaterBadLineNotReached", Def("!QQ\n!QQ\n"), 2},
    // Formats.
    {"FormatGood", Def("!TS!\"%d2:%X%c%s%b%%\\\"\\\\\\n\\x7f\"\n"), 0},
    {"FormatWithoutStartQuote", Def("!TS!x\"\n"), 2},
    {"FormatWithoutEndQuote", Def("!TS!\"abc\n"), 2},
    {"FormatBadEscape", Def("!TS!\"a\\qb\"\n"), 2},
    {"FormatBadHexEscape", Def("!TS!\"a\\x4g\"\n"), 2},
    {"FormatDecimalLengthFive", Def("!TS!\"%d5\"\n"), 2},
    {"FormatDecimalLengthZero", Def("!TS!\"%d0\"\n"), 2},
    {"FormatUnknownConversionSkipped", Def("!TS!\"%n%q\"\n"), 0},
    {"FormatPercentBeforeEnd", Def("!TS!\"ab%\"\n"), 0},
    {"FormatCutByZeroByte", Def(std::string("!TS!\"ab\0cd\"\n", 11)), 2},
    {"ZeroByteInComment", Def(std::string(";a\0b\n", 5)), 0},
    {"BinaryBytesInFormat", Def("!TS!\"\x01\xff\x80\"\n"), 0},
    // Variable lists.
    {"VarListAll", Def("!TV!MSE,HSE,ZSE,SEK,MIN,STD,JAR,MTG,JTG,DOW,WTG,KAW,MON,MNT,SAI,AKS,SST,AMF,TMQ,SYA,CHS,XCH,"
                       "X1C,X2C!\n"), 0},
    {"VarListUnknown", Def("!TV!SEK,MNX\n"), 2},
    {"VarListLowerCase", Def("!TV!sek\n"), 2},
    {"VarListEmptyEntry", Def("!TV!SEK,,MIN\n"), 2},
    {"VarListShortArgumentIsEmpty", Def("!TV!S\n"), 0},
    {"VarListTrailingComma", Def("!TV!SEK,MIN,!\n"), 0},
    {"VarListHundred", Def("!TV!" + Repeat("SEK", 100, ",") + "\n"), 0},
    {"VarListHundredAndOne", Def("!TV!" + Repeat("SEK", 101, ",") + "\n"), 2},
    // Command texts.
    {"CommandGood", Def("!TS!\"x\"\n!CS!2!4!\"STOP\"\n!CS!a!3!\"I\\n\"\n"), 0},
    {"CommandWrongLength", Def("!CS!2!5!\"STOP\"\n"), 2},
    {"CommandNumberOne", Def("!CS!1!4!\"STOP\"\n"), 2},
    {"CommandNumberEleven", Def("!CS!b!4!\"STOP\"\n"), 2},
    {"CommandLengthZeroEmpties", Def("!CS!3!0!\n"), 0},
    {"CommandLongerThanTwenty", Def("!CS!2!21!\"" + std::string(21, 'A') + "\"\n"), 2},
    {"CommandTwenty", Def("!CS!2!20!\"" + std::string(20, 'A') + "\"\n"), 0},
    {"CommandWithZeroByte", Def("!CS!2!2!\"A\\x00\"\n"), 2},
    {"CommandWithoutQuote", Def("!CS!2!4!STOP\n"), 2},
    // Interval rules.
    {"IntervalEachKind", Def("!TI!s\n!TI!m\n!TI!h\n!TI!p!0:15:0!\n!TI!d!23:59:59!\n"), 0},
    {"IntervalUnknownLetter", Def("!TI!x\n"), 2},
    {"IntervalDailyOutOfRange", Def("!TI!d!24:0:0!\n"), 2},
    {"IntervalPeriodWithoutNumbers", Def("!TI!p!a:b:c!\n"), 2},
    {"IntervalSixDaily", Def(Repeat("!TI!d!1:2:3!", 6, "\n") + "\n"), 0},
    {"IntervalSeventhDailyRefused", Def(Repeat("!TI!d!1:2:3!", 7, "\n") + "\n"), 8},
    // Numbers and words.
    {"SendOffsetGood", Def("!SO!0:0:30!\n!SO!0x1:010:59!\n"), 0},
    {"SendOffsetHour24", Def("!SO!24:0:0!\n"), 2},
    {"SendOffsetMissingField", Def("!SO!1:2\n"), 2},
    {"CorrectionBounds", Def("!TC!-90!\n!TC!995!\n"), 0},
    {"CorrectionBelow", Def("!TC!-91!\n"), 2},
    {"CorrectionAbove", Def("!TC!996!\n"), 2},
    {"CorrectionHuge", Def("!TC!99999999999999999999!\n"), 2},
    {"CorrectionMostNegative", Def("!TC!-2147483648!\n"), 2},
    {"CorrectionNotANumber", Def("!TC!abc!\n"), 2},
    {"SyncCorrection", Def("!PS!800!\n"), 0},
    {"SyncCorrectionAbove", Def("!PS!801!\n"), 2},
    {"AliveTimeout", Def("!TO!9999!\n"), 0},
    {"AliveTimeoutAbove", Def("!TO!10000!\n"), 2},
    {"SyncModes", Def("!SM!tcorr!\n!SM!char\n"), 0},
    {"SyncModeUnknown", Def("!SM!tcor!\n"), 2},
    {"SyncChar", Def("!SZ!ff!\n!SZ!0x0d!\n"), 0},
    {"SyncCharTooBig", Def("!SZ!100!\n"), 2},
    {"Supervision", Def("!SU!none!\n!SU!any!\n!SU!test!\n!SU!time!\n"), 0},
    {"SupervisionUnknown", Def("!SU!all!\n"), 2},
    {"AlarmText", Def("!AS!\"alarm\"\n"), 0},
    {"AlarmTextWithoutStart", Def("!AS!alarm\"\n"), 2},
    {"AlarmTextWithoutEnd", Def("!AS!\"alarm\n"), 2},
    {"AlarmFormats", Def("!ZF!ascii!\n!ZF!bin!\n"), 0},
    {"AlarmFormatUnknown", Def("!ZF!hex!\n"), 2},
    {"TimeLength", Def("!LZ!64!\n"), 0},
    {"TimeLengthZero", Def("!LZ!0!\n"), 2},
    {"TimePositions", Def("!ZP!1,2,64!\n"), 0},
    {"TimePositionsOutOfRange", Def("!ZP!1,65,3!\n"), 2},
    {"TimePositionsTooFew", Def("!ZP!1,2!\n"), 2},
    {"TimeRange", Def("!ZT!255!\n"), 0},
    {"TimeRangeAbove", Def("!ZT!256!\n"), 2},
    {"ChecksumRange", Def("!CK!1,0!\n"), 0},
    {"ChecksumRangeNegativeStart", Def("!CK!-1,0!\n"), 2},
    {"DayOfWeekNumbering", Def("!DW!3!\n"), 0},
    {"DayOfWeekNumberingAbove", Def("!DW!4!\n"), 2},
    {"Quality", Def("!TQ!5!1!\n"), 0},
    {"QualityOneValue", Def("!TQ!5\n"), 2},
    {"TwelveHourClock", Def("!PM\n"), 0},
    // Name lists.
    {"AmPmTwoNames", Def("!AM!am,pm!\n"), 0},
    {"AmPmTwoNamesAndComma", Def("!AM!am,pm,!\n"), 0},
    {"AmPmThreeNames", Def("!AM!am,pm,xx!\n"), 2},
    {"AmPmOneName", Def("!AM!ampm!\n"), 2},
    {"AmPmWithoutClosingBang", Def("!AM!am,pm\n"), 2},
    {"AmPmEmpty", Def("!AM!\n"), 2},
    {"AmPmOneCharacter", Def("!AM!!\n"), 2},
    {"NameNineteenCharacters", Def("!SY!ok," + std::string(19, 'n') + "!\n"), 0},
    {"NameTwentyCharacters", Def("!SY!ok," + std::string(20, 'n') + "!\n"), 2},
    {"Weekdays", Def("!WT!So,Mo,Di,Mi,Do,Fr,Sa!\n"), 0},
    {"WeekdaysSix", Def("!WT!So,Mo,Di,Mi,Do,Fr!\n"), 2},
    {"Months", Def("!MO!" + Repeat("m", 12, ",") + "!\n"), 0},
    {"MonthsThirteen", Def("!MO!" + Repeat("m", 13, ",") + "!\n"), 2},
    {"SeasonsAnnouncementsStates", Def("!SA!W,S,U!\n!AK!n,a!\n!ST!0,1,2,3!\n"), 0},
    {"SeasonStatesThree", Def("!ST!0,1,2!\n"), 2},
    // Line length bound.
    {"LongCommentWithinBound", Def(";" + std::string(TELE_LINE_MAX - 1, 'c') + "\n"), 0},
    {"LineTooLong", Def(";" + std::string(TELE_LINE_MAX, 'c') + "\n"), 2},
    {"FormatOverLineBound", Def("!TS!\"" + std::string(TELE_LINE_MAX, 'a') + "\"\n"), 2},
};

// The "Lines" prefix goes before every generated test name.
INSTANTIATE_TEST_SUITE_P(Lines, TelegramLoad, ::testing::ValuesIn(kLoadCases), CaseName());

// A path that cannot be opened still prints the File= line before the "No file" line, and the load
// returns -1.
TEST_F(TelegramTest, MissingFileIsMinusOneWithItsConsoleLines) {
  ::testing::internal::CaptureStdout();
  // The result comes straight from ParseTeleFile, without the Load helper used by the table.
  EXPECT_EQ(tele_.ParseTeleFile("/var/local/orb/none.tel"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ParseTeleFile: File=/var/local/orb/none.tel\nParseTeleFile: No file\n");
}

// One console case: the file lines and the exact stdout that follows the File= line, which every
// load prints first.
struct MessageCase {
  const char* name;
  std::string lines;
  const char* console;  // what the load prints after its first line
};

class TelegramLoadMessages : public TelegramTest, public ::testing::WithParamInterface<MessageCase> {};

// The return value is ignored. Only the captured stdout is compared, byte for byte, so every
// message text and every newline is part of what is checked.
TEST_P(TelegramLoadMessages, PrintsTheConsoleLines) {
  // The file is written before the capture starts, so anything WriteFile prints does not become
  // part of the compared text.
  WriteFile(kFile, GetParam().lines);
  ::testing::internal::CaptureStdout();
  tele_.ParseTeleFile(kFile);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string("ParseTeleFile: File=") + kFile + "\n" + GetParam().console);
}

// A refused argument prints up to three lines: the checker's own reason (CheckVarList,
// CheckAlString or CheckTeleString), then "Command line: error in:" with the raw line, then the
// closing ParseTeleFile line. An unknown keyword prints "unknown cmd" instead of "error in".
// "FormatCharSkipped" prints only the warning, because an unknown conversion does not stop the
// load.
const MessageCase kMessageCases[] = {
    {"Title", "!TEL\n @ Title\n!EE\n", "Filename line: 1  @ Title\n"},
    {"UnknownKeyword", "!TEL\n!XY!1!\n",
     "Command line: unknown cmd: !XY!1!\nParseTeleFile: Unkwown or wrong command\n"},
    {"RefusedArgument", "!TEL\n!DW!9!\n", "Command line: error in: !DW!9!\nParseTeleFile: Unkwown or wrong command\n"},
    {"UnknownVariable", "!TV!SEK,FOO\n",
     "CheckVarList: unknown FOO\nCommand line: error in: !TV!SEK,FOO\nParseTeleFile: Unkwown or wrong command\n"},
    {"AlarmTextWithoutStart", "!AS!x\n",
     "CheckAlString: no start sign\nCommand line: error in: !AS!x\nParseTeleFile: Unkwown or wrong command\n"},
    {"FormatWithoutStart", "!TS!x\n",
     "CheckTeleString: no start sign\nCommand line: error in: !TS!x\nParseTeleFile: Unkwown or wrong command\n"},
    {"FormatOverrun", "!TS!\"x\n",
     "CheckTeleString: overrun\nCommand line: error in: !TS!\"x\nParseTeleFile: Unkwown or wrong command\n"},
    {"FormatQuotedChar", "!TS!\"\\y\"\n",
     "CheckTeleString: wrong quoted char\nCommand line: error in: !TS!\"\\y\"\n"
     "ParseTeleFile: Unkwown or wrong command\n"},
    {"FormatDecimalLength", "!TS!\"ab%d9\"\n",
     "CheckTeleString: Wrong length decimal 3\nCommand line: error in: !TS!\"ab%d9\"\n"
     "ParseTeleFile: Unkwown or wrong command\n"},
    {"FormatCharSkipped", "!TEL\n!TS!\"%n\"\n!EE\n", "CheckTeleString: wrong format char\n"},
};

// The "Console" prefix keeps these test names apart from the "Lines" suite.
INSTANTIATE_TEST_SUITE_P(Console, TelegramLoadMessages, ::testing::ValuesIn(kMessageCases), CaseName());

// Every load starts from the empty definition: a second file without a
// format, commands or rules keeps nothing of the first.
TEST_F(TelegramTest, EveryLoadStartsEmpty) {
  // The first file sets a variable, a two-digit seconds format, command text 2, a per-second rule,
  // a correction of 500 and the 12-hour clock. The following checks show that each of these took
  // effect.
  MustLoad("!TV!SEK\n!TS!\"%d2\"\n!CS!2!1!\"S\"\n!TI!s\n!TC!500!\n!PM\n");
  // With the "%d2" format, second 7 comes out as "07".
  EXPECT_EQ(Build(At(2026, 3, 1, 15, 0, 7)), "07");
  EXPECT_STREQ(tele_.CommandText(2), "S");
  EXPECT_EQ(tele_.GetTeleCorr(), 500);
  // The second file has only a type line and an end line, so any state still present after it must
  // have been carried over from the first load.
  EXPECT_EQ(Load("!MTS\n!EE\n"), 0);
  EXPECT_EQ(tele_.FileType(), TELE_FILE_MTS);
  // With no format loaded, building a telegram yields the text "<error>".
  EXPECT_EQ(Build(At(2026, 3, 1, 15, 0, 7)), "<error>");
  EXPECT_STREQ(tele_.CommandText(2), "");
  EXPECT_EQ(tele_.GetTeleCorr(), 0);
  // With the correction back at 0, an instant 995000 us into a second lies inside the send window.
  // It is still not due, because the per-second rule was dropped as well.
  EXPECT_EQ(tele_.CalcNextSendTime(At(2026, 3, 1, 15, 0, 7, 995000)), 0);
}

// A refused line keeps what earlier lines set; a refused number sets its
// member to 0.
TEST_F(TelegramTest, RefusedNumberLeavesItsMemberZero) {
  EXPECT_EQ(Load("!TEL\n!TC!200!\n!TC!2000!\n!EE\n"), 3);
  EXPECT_EQ(tele_.GetTeleCorr(), 0);
  EXPECT_EQ(Load("!TEL\n!TC!200!\n!DW!7!\n!EE\n"), 3);
  EXPECT_EQ(tele_.GetTeleCorr(), 200);
}

}  // namespace
}  // namespace teletest
