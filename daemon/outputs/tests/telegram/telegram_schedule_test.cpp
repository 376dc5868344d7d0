// When a telegram is due: the window around the full second, the telegram
// correction, the interval rules with the send offset, the daily times and
// every send mode a command text selects.
#include <string>

#include "daemon/outputs/tests/telegram/telegram_fixture.h"

namespace teletest {
namespace {

// Command texts "M2" .. "MA" select the send modes 2 to 10.
const char* const kModeCommands =
    "!CS!2!2!\"M2\"\n!CS!3!2!\"M3\"\n!CS!4!2!\"M4\"\n!CS!5!2!\"M5\"\n!CS!6!2!\"M6\"\n!CS!7!2!\"M7\"\n"
    "!CS!8!2!\"M8\"\n!CS!9!2!\"M9\"\n!CS!a!2!\"MA\"\n";

// One scheduling case. due is the expected return of CalcNextSendTime, and mode_after is the send
// mode right after that call; once modes fall back to TELE_SEND_STOP there.
struct DueCase {
  const char* name;
  std::string lines;
  int32_t mode;  // TELE_SEND_DEFAULT or the command number selected first
  timeval when;  // now + 1 s + the line's offset
  int due;
  int32_t mode_after;
};

// Each kDueCases row becomes its own test, named by CaseName().
class TelegramSchedule : public TelegramTest, public ::testing::WithParamInterface<DueCase> {};

// Every case also loads the nine mode command texts and a one-character format, so selecting a
// mode and scheduling work the same way in every row.
TEST_P(TelegramSchedule, DueOrNot) {
  const DueCase& c = GetParam();
  MustLoad(c.lines + kModeCommands + "!TS!\"x\"\n");
  if (c.mode != TELE_SEND_DEFAULT) {
    // The string maps a mode number to its command text: mode 4 gives "M4", and mode 10 indexes
    // 'A' to give "MA".
    const std::string command = std::string("M") + "0123456789A"[c.mode];
    timeval tv{};
    uint8_t season = 0;
    // Check must recognise the text as a command. The ASSERT on SendMode then confirms that this
    // command selected c.mode, before any scheduling is tested. tv and season are only needed as
    // arguments.
    ASSERT_EQ(Check(command, tv, season), TELE_CHECK_COMMAND);
    ASSERT_EQ(tele_.SendMode(), c.mode);
  }
  // A single call both answers "due or not" and may change the mode. That is why mode_after is
  // read only after it.
  EXPECT_EQ(tele_.CalcNextSendTime(c.when), c.due);
  EXPECT_EQ(tele_.SendMode(), c.mode_after);
}

// Fixes one day, so each case only varies the time of day and the microseconds.
timeval T(int hour, int minute, int second, int usec) { return At(2026, 6, 15, hour, minute, second, usec); }

// A short name for the default mode, which lets the first rule columns of the table stay aligned.
constexpr int32_t kDef = TELE_SEND_DEFAULT;

// An instant from 990500 us into second S up to 10000 us into S+1 counts as due when S matches a
// rule. For example, 10:15:00.995000 and 10:15:01.005000 both fire the quarter-hour rule, while
// 10:15:00.005000 belongs to S = 10:14:59 and does not. The send offset shifts the matching
// seconds: 10 s with offset 5 fires at seconds 5 and 25. A correction of 500 moves the window
// 500000 us earlier, and -90 moves it 90000 us later.
const DueCase kDueCases[] = {
    // Every quarter hour.
    {"QuarterAt15", "!TI!p!0:15:0!\n", kDef, T(10, 15, 0, 995000), 1, kDef},
    {"QuarterAt15JustAfter", "!TI!p!0:15:0!\n", kDef, T(10, 15, 1, 5000), 1, kDef},
    {"QuarterSecondBefore", "!TI!p!0:15:0!\n", kDef, T(10, 15, 0, 5000), 0, kDef},
    {"QuarterAt0", "!TI!p!0:15:0!\n", kDef, T(10, 0, 0, 995000), 1, kDef},
    {"QuarterAt30", "!TI!p!0:15:0!\n", kDef, T(10, 30, 0, 995000), 1, kDef},
    {"QuarterAt45", "!TI!p!0:15:0!\n", kDef, T(10, 45, 0, 995000), 1, kDef},
    {"QuarterAt16", "!TI!p!0:15:0!\n", kDef, T(10, 16, 0, 995000), 0, kDef},
    {"QuarterSecond1", "!TI!p!0:15:0!\n", kDef, T(10, 15, 1, 995000), 0, kDef},
    {"QuarterMidSecond", "!TI!p!0:15:0!\n", kDef, T(10, 15, 0, 500000), 0, kDef},
    // Every minute at second 30.
    {"MinuteOffset30At30", "!SO!0:0:30!\n!TI!m\n", kDef, T(10, 7, 30, 995000), 1, kDef},
    {"MinuteOffset30JustAfter", "!SO!0:0:30!\n!TI!m\n", kDef, T(10, 7, 31, 5000), 1, kDef},
    {"MinuteOffset30At0", "!SO!0:0:30!\n!TI!m\n", kDef, T(10, 7, 0, 995000), 0, kDef},
    {"MinuteAt0", "!TI!m\n", kDef, T(10, 7, 0, 995000), 1, kDef},
    // The window: at most 10000 us after or from 990500 us before a second.
    {"SecondWindowEarliest", "!TI!s\n", kDef, T(10, 7, 31, 990500), 1, kDef},
    {"SecondBeforeWindow", "!TI!s\n", kDef, T(10, 7, 31, 990499), 0, kDef},
    {"SecondWindowLatest", "!TI!s\n", kDef, T(10, 7, 31, 10000), 1, kDef},
    {"SecondAfterWindow", "!TI!s\n", kDef, T(10, 7, 31, 10001), 0, kDef},
    {"TenSecondsAt20", "!TI!p!0:0:10!\n", kDef, T(10, 7, 20, 995000), 1, kDef},
    {"TenSecondsAt25", "!TI!p!0:0:10!\n", kDef, T(10, 7, 25, 995000), 0, kDef},
    {"TenSecondsOffset5", "!SO!0:0:5!\n!TI!p!0:0:10!\n", kDef, T(10, 7, 25, 995000), 1, kDef},
    {"TenSecondsOffset5WrapsMinute", "!SO!0:0:5!\n!TI!p!0:0:10!\n", kDef, T(10, 7, 5, 995000), 1, kDef},
    {"TenSecondsOffset5NotAt0", "!SO!0:0:5!\n!TI!p!0:0:10!\n", kDef, T(10, 7, 0, 995000), 0, kDef},
    {"HourAt0", "!TI!h\n", kDef, T(11, 0, 0, 995000), 1, kDef},
    {"HourAt1", "!TI!h\n", kDef, T(11, 1, 0, 995000), 0, kDef},
    {"HourOffset", "!SO!1:30:0!\n!TI!h\n", kDef, T(11, 30, 0, 995000), 1, kDef},
    {"HourOffsetNotAt0", "!SO!1:30:0!\n!TI!h\n", kDef, T(11, 0, 0, 995000), 0, kDef},
    {"TwoHoursAt12", "!TI!p!2:0:0!\n", kDef, T(12, 0, 0, 995000), 1, kDef},
    {"TwoHoursAt13", "!TI!p!2:0:0!\n", kDef, T(13, 0, 0, 995000), 0, kDef},
    {"TwoHoursOffsetWrapsDay", "!SO!1:0:0!\n!TI!p!2:0:0!\n", kDef, T(0, 0, 0, 995000), 0, kDef},
    {"TwoHoursOffsetAt1", "!SO!1:0:0!\n!TI!p!2:0:0!\n", kDef, T(1, 0, 0, 995000), 1, kDef},
    {"NoRules", "", kDef, T(10, 0, 0, 995000), 0, kDef},
    {"LastRuleReplacesEarlier", "!TI!s\n!TI!h\n", kDef, T(10, 7, 31, 995000), 0, kDef},
    // The telegram correction moves the window.
    {"CorrectionLate", "!TI!s\n!TC!500!\n", kDef, T(10, 7, 31, 495000), 1, kDef},
    {"CorrectionLateMissed", "!TI!s\n!TC!500!\n", kDef, T(10, 7, 31, 995000), 0, kDef},
    {"CorrectionEarly", "!TI!m\n!TC!-90!\n", kDef, T(10, 8, 1, 85000), 1, kDef},
    {"CorrectionEarlyNextMinute", "!TI!m\n!TC!-90!\n", kDef, T(10, 8, 0, 85000), 0, kDef},
    // Daily times: due for the second the telegram carries.
    {"DailyAt", "!TI!d!12:30:15!\n", kDef, T(12, 30, 15, 995000), 1, kDef},
    {"DailyJustAfter", "!TI!d!12:30:15!\n", kDef, T(12, 30, 16, 5000), 1, kDef},
    {"DailySecondBefore", "!TI!d!12:30:15!\n", kDef, T(12, 30, 15, 5000), 0, kDef},
    {"DailySecondAfter", "!TI!d!12:30:15!\n", kDef, T(12, 30, 16, 995000), 0, kDef},
    {"DailySecondOfSix", "!TI!d!1:0:0!\n!TI!d!2:0:0!\n", kDef, T(2, 0, 0, 995000), 1, kDef},
    {"DailyMidnightAcrossDay", "!TI!d!0:0:0!\n", kDef, At(2026, 6, 16, 0, 0, 1, 2000), 1, kDef},
    // Send modes.
    {"StopNeverDue", "!TI!s\n", TELE_SEND_STOP, T(10, 7, 31, 995000), 0, TELE_SEND_STOP},
    {"OnceNowAnyInstant", "", TELE_SEND_ONCE_NOW, T(10, 7, 31, 500000), 1, TELE_SEND_STOP},
    {"OnceNextSecondWaits", "", TELE_SEND_ONCE_SECOND, T(10, 7, 31, 500000), 0, TELE_SEND_ONCE_SECOND},
    {"OnceNextSecond", "", TELE_SEND_ONCE_SECOND, T(10, 7, 31, 995000), 1, TELE_SEND_STOP},
    {"EverySecond", "", TELE_SEND_EVERY_SECOND, T(10, 7, 31, 995000), 1, TELE_SEND_EVERY_SECOND},
    {"EverySecondOutsideWindow", "", TELE_SEND_EVERY_SECOND, T(10, 7, 31, 500000), 0, TELE_SEND_EVERY_SECOND},
    {"EveryMinuteAt0", "", TELE_SEND_EVERY_MINUTE, T(10, 7, 0, 995000), 1, TELE_SEND_EVERY_MINUTE},
    {"EveryMinuteAt1", "", TELE_SEND_EVERY_MINUTE, T(10, 7, 1, 995000), 0, TELE_SEND_EVERY_MINUTE},
    {"EveryMinuteOffset", "!SO!0:0:30!\n", TELE_SEND_EVERY_MINUTE, T(10, 7, 30, 995000), 1, TELE_SEND_EVERY_MINUTE},
    {"EveryHourAt0", "", TELE_SEND_EVERY_HOUR, T(10, 0, 0, 995000), 1, TELE_SEND_EVERY_HOUR},
    {"EveryHourAtMinute1", "", TELE_SEND_EVERY_HOUR, T(10, 1, 0, 995000), 0, TELE_SEND_EVERY_HOUR},
    {"EveryHourOffset", "!SO!0:20:5!\n", TELE_SEND_EVERY_HOUR, T(11, 20, 5, 995000), 1, TELE_SEND_EVERY_HOUR},
    {"EveryHourOffsetWrongSecond", "!SO!0:20:5!\n", TELE_SEND_EVERY_HOUR, T(11, 20, 6, 995000), 0,
     TELE_SEND_EVERY_HOUR},
    {"EveryHourOffsetWrongMinute", "!SO!0:20:5!\n", TELE_SEND_EVERY_HOUR, T(11, 21, 5, 995000), 0,
     TELE_SEND_EVERY_HOUR},
    {"DailyOnlyIgnoresIntervals", "!TI!d!12:30:15!\n!TI!m\n", TELE_SEND_DAILY, T(12, 31, 0, 995000), 0,
     TELE_SEND_DAILY},
    {"DailyOnlyDaily", "!TI!d!12:30:15!\n!TI!m\n", TELE_SEND_DAILY, T(12, 30, 15, 995000), 1, TELE_SEND_DAILY},
    {"NeverInterval", "!TI!d!12:30:15!\n!TI!m\n", TELE_SEND_NEVER, T(12, 31, 0, 995000), 0, TELE_SEND_NEVER},
    {"NeverDaily", "!TI!d!12:30:15!\n!TI!m\n", TELE_SEND_NEVER, T(12, 30, 15, 995000), 0, TELE_SEND_NEVER},
    {"IntervalOnlyInterval", "!TI!d!12:30:15!\n!TI!m\n", TELE_SEND_INTERVAL, T(12, 31, 0, 995000), 1,
     TELE_SEND_INTERVAL},
    {"IntervalOnlyIgnoresDaily", "!TI!d!12:30:15!\n!TI!m\n", TELE_SEND_INTERVAL, T(12, 30, 15, 995000), 0,
     TELE_SEND_INTERVAL},
    {"DefaultInterval", "!TI!d!12:30:15!\n!TI!m\n", kDef, T(12, 31, 0, 995000), 1, kDef},
    {"DefaultDaily", "!TI!d!12:30:15!\n!TI!m\n", kDef, T(12, 30, 15, 995000), 1, kDef},
};

// The "Rules" prefix goes before every generated test name.
INSTANTIATE_TEST_SUITE_P(Rules, TelegramSchedule, ::testing::ValuesIn(kDueCases), CaseName());

// A once-mode fires once: the next instant is not due.
TEST_F(TelegramTest, OnceModesFireOnce) {
  // The per-second rule would match every second. So a "not due" result one second later can only
  // come from the mode itself, and shows it did not fall back to the rules.
  MustLoad(std::string(kModeCommands) + "!TI!s\n");
  // Both command texts select a once mode in turn on the same loaded definition. The second
  // iteration therefore also shows that a mode which has stopped can be selected again.
  for (const char* command : {"M3", "M4"}) {
    timeval tv{};
    uint8_t season = 0;
    ASSERT_EQ(Check(command, tv, season), TELE_CHECK_COMMAND);
    EXPECT_EQ(tele_.CalcNextSendTime(T(10, 7, 31, 995000)), 1) << command;
    // This call is exactly one second after the firing one and inside its window, so only the
    // stopped mode makes it not due.
    EXPECT_EQ(tele_.CalcNextSendTime(T(10, 7, 32, 995000)), 0) << command;
  }
}

}  // namespace
}  // namespace teletest
