// Second marks: the inputs' second counters and the seeded jitter.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "sim/receivers/civil_time.h"
#include "sim/receivers/second_marks.h"
#include "sim/tests/receivers/receiver_fixture.h"

namespace sim {
namespace {

constexpr int64_t kMs = 1000000;
const int64_t kNoon = UtcSecondsOf(2025, 7, 1, 12, 0, 0);

using SecondMarksTest = ReceiverTest;

// Each case counts the marks delivered by `at`, one per second from 12:00:00, so 10 s past noon
// gives 11. The marks of seconds 21 to 29 fall in the outage, which holds the count at 21 until
// second 30, and second 40 gives 41 - 9 = 32.
TEST_F(SecondMarksTest, CounterStandsStillDuringAnOutage) {
  for (ReceiverType type : {ReceiverType::kGps, ReceiverType::kDcf77}) {
    ReceiverSettings s = DefaultReceiver(type, TrueAt(kNoon) - 1);  // first mark: 12:00:00
    s.outage_from_ns = TrueAt(kNoon + 20, 300 * kMs);              // marks 21 .. 29 lost
    s.outage_to_ns = TrueAt(kNoon + 29, 700 * kMs);
    ASSERT_EQ(SetReceiver(board(), kReceiverInput, s), 0);
    const int64_t late = 100 * kMs;  // after any mark's delay and jitter
    struct Case {
      int64_t at;
      uint32_t marks;
    } cases[] = {
        {TrueAt(kNoon - 1, 500 * kMs), 0}, {TrueAt(kNoon, late), 1},     {TrueAt(kNoon + 10, late), 11},
        {TrueAt(kNoon + 20, late), 21}, {TrueAt(kNoon + 25, late), 21}, {TrueAt(kNoon + 29, late), 21},
        {TrueAt(kNoon + 30, late), 22}, {TrueAt(kNoon + 40, late), 32},
    };
    for (const Case& c : cases) {
      uint32_t counter = 0;
      ASSERT_TRUE(ReceiverCounterAt(board(), kReceiverInput, c.at, &counter));
      EXPECT_EQ(counter, c.marks) << ReceiverTypeName(type) << " at " << c.at - TrueAt(kNoon);
    }
  }
  // A DCF77 mark comes some milliseconds after its second edge.
  uint32_t counter = 0;
  // The loop left the DCF77 receiver set. Exactly on the edge of second 10 that second's mark has
  // not come in, so only the marks of seconds 0 to 9 count: 10, against 11 a tenth of a second
  // later.
  ASSERT_TRUE(ReceiverCounterAt(board(), kReceiverInput, TrueAt(kNoon + 10), &counter));
  EXPECT_EQ(counter, 10u);
  // The partner's input is off: its counter stands still.
  ASSERT_TRUE(ReceiverCounterAt(board(), kPartnerInput, TrueAt(kNoon + 10), &counter));
  EXPECT_EQ(counter, 0u);
}

// The ioctl on the input-2 node reports the marks from the start ten seconds ago up to the outage
// start four seconds ago. EdgeAt rounds both bounds to second edges the same way.
TEST_F(SecondMarksTest, CounterThroughTheDevice) {
  ReceiverSettings s = DefaultReceiver(ReceiverType::kGps, TrueNow() - 10 * kNsPerSec);
  s.outage_from_ns = TrueNow() - 4 * kNsPerSec;  // no more marks from here on
  s.outage_to_ns = TrueNow() + 3600 * kNsPerSec;
  ASSERT_EQ(SetReceiver(board(), kReceiverInput, s), 0);
  const int64_t first = EdgeAt(s.start_ns - 1) + 1;
  const int64_t lost = EdgeAt(s.outage_from_ns - 1) + 1;
  uint32_t counter = 0;
  ASSERT_EQ(Open("/dev/orb_7710_3")->Ioctl(kDcfSecondCounterRequest, reinterpret_cast<uintptr_t>(&counter)), 0);
  EXPECT_EQ(counter, static_cast<uint32_t>(lost - first));
}

// MarkJitter depends only on its arguments. Over 4000 consecutive seconds its values average near
// zero, have an RMS within 10% of the requested one and never exceed six times it, and a seed of 8
// instead of 7 changes at least 9 of 10 values.
TEST_F(SecondMarksTest, JitterDependsOnSeedAndSecondOnly) {
  const int64_t rms = 1000000;
  double sum = 0, squares = 0, largest = 0;
  const int kEdges = 4000;
  for (int64_t edge = 0; edge < kEdges; ++edge) {
    const double j = static_cast<double>(MarkJitter(7, 2, 1750000000 + edge, rms));
    sum += j;
    squares += j * j;
    largest = std::max(largest, std::fabs(j));
  }
  EXPECT_LT(std::fabs(sum / kEdges), 0.1 * rms);
  EXPECT_NEAR(std::sqrt(squares / kEdges), static_cast<double>(rms), 0.1 * rms);
  EXPECT_LE(largest, 6.0 * rms);
  int differ = 0;
  for (int64_t edge = 0; edge < 10; ++edge) differ += MarkJitter(7, 2, edge, rms) != MarkJitter(8, 2, edge, rms);
  EXPECT_GE(differ, 9);
}

// The pulse phase comes from seed and second, not from the reader. A forked process with its own
// Board on the same root, reading 700 ms later, measures the same count as the parent.
TEST_F(SecondMarksTest, SamePhaseForEveryReaderAndReadTime) {
  ReceiverSettings s = DefaultReceiver(ReceiverType::kGps, TrueAt(kNoon - 60));
  s.jitter_ns = 50000;
  s.seed = 4242;
  ASSERT_EQ(SetReceiver(board(), kReceiverInput, s), 0);
  SynchMeasurement early;
  ASSERT_TRUE(SynchInputAt(board(), kReceiverInput, TrueAt(kNoon, 200 * kMs), false, &early));

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Board other(Root());
    SynchMeasurement late;
    bool ok = SynchInputAt(other, kReceiverInput, TrueAt(kNoon, 900 * kMs), true, &late);
    // The count goes back through the pipe, and _exit leaves the test framework's exit handlers to
    // the parent.
    ssize_t written = ::write(fds[1], &late.count, sizeof late.count);
    ::_exit(ok && written == sizeof late.count ? 0 : 1);
  }
  ::close(fds[1]);
  uint32_t child_count = 0;
  EXPECT_EQ(::read(fds[0], &child_count, sizeof child_count), static_cast<ssize_t>(sizeof child_count));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(child_count, early.count);
  EXPECT_NE(early.count, 0u);  // 50 us of jitter moved the pulse off the second

  // Another seed: another pulse.
  s.seed = 4243;
  // Only the seed changed, so a different count shows the seed alone moves the pulse.
  ASSERT_EQ(SetReceiver(board(), kReceiverInput, s), 0);
  SynchMeasurement other_seed;
  ASSERT_TRUE(SynchInputAt(board(), kReceiverInput, TrueAt(kNoon, 200 * kMs), false, &other_seed));
  EXPECT_NE(other_seed.count, early.count);
}

}  // namespace
}  // namespace sim
