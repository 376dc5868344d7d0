// The per-second tick of the outputs: when a second is handled and how the
// thread waits for the next one.
#include <gtest/gtest.h>

#include "daemon/outputs/output_tick.h"

namespace {

TEST(OutputTick, FirstSeventyMillisecondsOfASecondNotHandledYet) {
  struct Case {
    const char* name;
    bool handled;
    int64_t last;
    int64_t second;
    int64_t ns;
    eTickAction action;
    int64_t seen_ns = 0;  // the device time at the last poll
  };
  const Case cases[] = {
      {"nothing handled, at the mark", false, 0, 100, 0, eTickAction::kDue},
      {"last ms of the window", true, 99, 100, 69999999, eTickAction::kDue},
      {"window over", true, 99, 100, 70000000, eTickAction::kSleepUntil},
      {"second already handled", true, 100, 100, 1000000, eTickAction::kSleepUntil},
      {"a second handled before, found again after a step back", true, 101, 100, 0, eTickAction::kDue},
      // A step back that lands after the window (a leap second stepped late)
      // is met at once: the coming mark still gets its pulse.
      {"step back landing mid-second", true, 101, 100, 500000000, eTickAction::kDue},
      {"step back landing just before the mark", true, 101, 100, 960000000, eTickAction::kDue},
      // A step made after mark 100 but before its tick lands in second 99,
      // the second handled last: the time before the last poll shows it.
      {"step back into the second handled last", true, 99, 99, 5000000, eTickAction::kDue, 99990000000},
      {"second handled last, polled again later", true, 99, 99, 5000000, eTickAction::kSleepUntil, 99004000000},
      {"mid-second", true, 100, 100, 500000000, eTickAction::kSleepUntil},
      {"949999 us", true, 100, 100, 949999999, eTickAction::kSleepUntil},
      {"more than 949999 us", true, 100, 100, 950000000, eTickAction::kSleepShort},
      {"just before the mark", true, 100, 100, 999999999, eTickAction::kSleepShort},
      {"late without anything handled", false, 0, 100, 960000000, eTickAction::kSleepShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tstSecondTick tick;
    tick.bHandled = c.handled;
    tick.lSecond = c.last;
    tick.llSeenNs = c.seen_ns;
    timespec now{};
    now.tv_sec = static_cast<time_t>(c.second);
    now.tv_nsec = static_cast<long>(c.ns);
    EXPECT_EQ(TickAction(tick, now), c.action);
  }
}

TEST(OutputTick, PartsOfTheTime) {
  // 2026-07-07 12:35:58 UTC and the second before 1970.
  EXPECT_EQ(SecondOfMinute(1783427758), 58);
  EXPECT_EQ(MinuteOfHour(1783427758), 35);
  EXPECT_EQ(SecondOfHour(1783427758), 35 * 60 + 58);
  EXPECT_EQ(SecondOfMinute(-1), 59);
  EXPECT_EQ(MinuteOfHour(-1), 59);
}

}  // namespace
