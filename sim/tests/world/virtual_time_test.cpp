// Virtual true time: threads that take part run one at a time, time jumps to
// the earliest wake-up, the order is the same on every run, and a day of
// virtual time passes without waiting for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/clock/clock_state.h"
#include "sim/world/virtual_time.h"

namespace sim {
namespace {

constexpr int64_t kSec = kNsPerSec;
constexpr int64_t kStart = int64_t{1800000000} * kSec;
constexpr int64_t kDay = int64_t{86400} * kSec;

struct Event {
  int thread;
  int64_t at;
};

// Three threads stepping every 10 s, 60 s and 3600 s for a day; each records
// its wake-ups into one list (no lock: only one runs at a time).
std::vector<Event> RunDay() {
  VirtualTime time(kStart, 3);
  std::vector<Event> events;
  const int64_t periods[] = {10 * kSec, 60 * kSec, 3600 * kSec};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([i, &periods, &events] {
      VirtualThread part(i);
      while (TrueNow() < kStart + kDay) {
        events.push_back({i, TrueNow()});
        SleepTrue(periods[i]);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return events;
}

TEST(VirtualTimeTest, ADayOfThreeThreadsInOrder) {
  std::vector<Event> events = RunDay();
  ASSERT_EQ(events.size(), 8640u + 1440u + 24u);
  int counts[3] = {};
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    const int64_t period = e.thread == 0 ? 10 * kSec : e.thread == 1 ? 60 * kSec : 3600 * kSec;
    EXPECT_EQ(e.at, kStart + counts[e.thread] * period) << i;
    ++counts[e.thread];
    if (i > 0) {
      // Time never goes back; at one instant the smaller order runs first.
      const Event& before = events[i - 1];
      EXPECT_TRUE(before.at < e.at || (before.at == e.at && before.thread < e.thread)) << i;
    }
  }
  EXPECT_EQ(events.front().thread, 0);
  EXPECT_EQ(events.front().at, kStart);
}

TEST(VirtualTimeTest, TheSameSequenceEveryRun) {
  std::vector<Event> first = RunDay();
  std::vector<Event> second = RunDay();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].thread, second[i].thread) << i;
    EXPECT_EQ(first[i].at, second[i].at) << i;
  }
}

TEST(VirtualTimeTest, OnlyTheVirtualTimeWhileActive) {
  int64_t before = TrueNow();
  {
    VirtualTime time(kStart, 1);
    EXPECT_EQ(TrueNow(), kStart);
    std::thread worker([] {
      VirtualThread part(0);
      SleepTrue(5 * kDay);
      EXPECT_EQ(TrueNow(), kStart + 5 * kDay);
    });
    worker.join();
    EXPECT_EQ(TrueNow(), kStart + 5 * kDay);
  }
  EXPECT_GE(TrueNow(), before);
  EXPECT_LT(TrueNow(), before + kDay);
}

TEST(VirtualTimeDeathTest, SleepOfAThreadThatDoesNotTakePartAborts) {
  EXPECT_DEATH(
      {
        VirtualTime time(kStart, 1);
        SleepTrue(kSec);
      },
      "does not take part");
}

}  // namespace
}  // namespace sim
