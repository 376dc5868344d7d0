// The pure rules of the time acquisition: offsets and their split, the
// choice between telegram and phase, the RTC drift and trim, the slave
// stratum and the leap instants.
#include <gtest/gtest.h>

#include <cstdint>

#include "daemon/time/time_leap.h"
#include "daemon/time/time_offset.h"
#include "daemon/time/time_rtc.h"
#include "daemon/time/time_slave.h"
#include "daemon/time/time_state.h"

namespace {

// The two splits differ in where the remainder lands: the nearest split keeps it within -500000000
// to 499999999 ns, so +0.5 s rounds up to 1 s with -0.5 s left while -0.5 s stays at 0 s; the
// floor split keeps it within 0 to 999999999 ns, so -1 ns becomes -1 s plus 999999999 ns.
TEST(TimeOffsetTest, SplitsToTheNearestAndToTheLowerSecond) {
  struct Case {
    int64_t ns;
    tstSplitOffset nearest;
    tstSplitOffset floor;
  };
  // In every case seconds times NS_PER_S plus ns gives back the input, e.g. 3600.7 s is 3601 s -
  // 0.3 s to the nearest and 3600 s + 0.7 s by floor.
  const Case cases[] = {
      {0, {0, 0}, {0, 0}},
      {499999999, {0, 499999999}, {0, 499999999}},
      {500000000, {1, -500000000}, {0, 500000000}},
      {-500000000, {0, -500000000}, {-1, 500000000}},
      {-1, {0, -1}, {-1, 999999999}},
      {3600 * NS_PER_S + 700000000, {3601, -300000000}, {3600, 700000000}},
      {-7200 * NS_PER_S - 200000000, {-7200, -200000000}, {-7201, 800000000}},
  };
  for (const Case& c : cases) {
    const tstSplitOffset nearest = SplitNearest(c.ns);
    const tstSplitOffset floor = SplitFloor(c.ns);
    // Each expectation streams the input so a failing case can be told apart from the others.
    EXPECT_EQ(nearest.lSeconds, c.nearest.lSeconds) << c.ns;
    EXPECT_EQ(nearest.lNs, c.nearest.lNs) << c.ns;
    EXPECT_EQ(floor.lSeconds, c.floor.lSeconds) << c.ns;
    EXPECT_EQ(floor.lNs, c.floor.lNs) << c.ns;
  }
}

// The offset is received minus system time, taken in 64-bit ns: (1000003601 - 1000000000) s plus
// (100000 - 900000) µs is 3601 s - 0.8 s, that is 3600 s + 200 ms.
TEST(TimeOffsetTest, RecordOffsetHoldsLargeDifferencesAndTheSourceOffset) {
  tstDCFRecord record;
  record.lSystemS = 1000000000;
  record.lSystemUs = 900000;
  record.lReceivedS = 1000003601;  // an hour ahead, beyond 32-bit µs and ns
  record.lReceivedUs = 100000;
  // With the flag 1 the 250 ms come off the 3600.2 s above, leaving 3599.95 s, written as 3599 s -
  // 50 ms.
  EXPECT_EQ(RecordOffsetNs(record, 0, 0), 3600 * NS_PER_S + 200000000);
  // The source offset is subtracted from the received time.
  EXPECT_EQ(RecordOffsetNs(record, 1, 250000000), 3599 * NS_PER_S - 50000000);
  record.lReceivedS = 0;  // a receiver that knows no time yet
  record.lReceivedUs = 0;
  // A zero received time gives minus the whole system time, about -1e18 ns, which only a 64-bit
  // result holds.
  EXPECT_EQ(RecordOffsetNs(record, 0, 0), -1000000000 * NS_PER_S - 900000 * NS_PER_US);
}

// Derived from the cases: a phase below 500000000 gives its negation, from 500000000 on it gives
// 1e9 minus the phase (999999975 gives 25), and the source offset is subtracted as well (10000 and
// 5000 give -15000).
TEST(TimeOffsetTest, PhaseGivesTheNsOffsetWithinHalfASecond) {
  struct Case {
    int64_t phase;
    int32_t source_ns;
    bool ok;
    int32_t ns;
  };
  const Case cases[] = {
      {40000, 0, true, -40000},
      {499999999, 0, true, -499999999},
      {500000000, 0, true, 500000000},   // below -499999999: one second later
      {999999975, 0, true, 25},
      {10000, 5000, true, -15000},       // the source offset counts with the phase
      {107374182375LL, 0, false, 0},     // a count that is no phase
  };
  for (const Case& c : cases) {
    // The preset 7 is only compared when the call reports success; for the rejected count the
    // output is not checked.
    int32_t ns = 7;
    EXPECT_EQ(PhaseOffsetNs(c.phase, c.source_ns, &ns), c.ok) << c.phase;
    if (c.ok) {
      EXPECT_EQ(ns, c.ns) << c.phase;
    }
  }
}

// A telegram offset below the limit in size leaves the sample to the phase if the flag is set and
// to nobody if not; 50 ms equals the limit and already goes to the telegram, as does 2146 s,
// beyond the last argument's 2145 s though well below the 3000 s limit.
TEST(TimeOffsetTest, GpsTelegramNearTheSystemTimeLeavesTheSampleToThePhase) {
  const int64_t limit = 50 * NS_PER_MS;
  EXPECT_EQ(ChooseFullSample(40 * NS_PER_MS, true, limit, 2145), eFullSampleFrom::kPhase);
  EXPECT_EQ(ChooseFullSample(-40 * NS_PER_MS, true, limit, 2145), eFullSampleFrom::kPhase);
  EXPECT_EQ(ChooseFullSample(40 * NS_PER_MS, false, limit, 2145), eFullSampleFrom::kNone);
  EXPECT_EQ(ChooseFullSample(60 * NS_PER_MS, true, limit, 2145), eFullSampleFrom::kTelegram);
  EXPECT_EQ(ChooseFullSample(50 * NS_PER_MS, true, limit, 2145), eFullSampleFrom::kTelegram);
  EXPECT_EQ(ChooseFullSample(2146 * NS_PER_S, true, 3000 * NS_PER_S, 2145), eFullSampleFrom::kTelegram);
}

// Derived from the cases: a negative elapsed time or an unread trim gives 0; for the first 3600 s
// the correction is trim times elapsed seconds, after that each further second counts trim - 10,
// e.g. 7200 s at 20 gives 72000 + 36000 µs.
TEST(TimeRTCTest, DriftCorrectionRunsAtTheTrimForAnHourThenTenLower) {
  struct Case {
    int64_t elapsed;
    bool trim_read;
    int8_t trim;
    int64_t us;
  };
  const Case cases[] = {
      {-5, true, 20, 0},
      {1000, false, 20, 0},
      {1000, true, 20, 20000},
      {3600, true, -3, -10800},
      {7200, true, 20, 20 * 3600 + 10 * 3600},
      {7200, true, -5, -5 * 3600 - 15 * 3600},
      // A year switched off: beyond 32 bits of µs.
      {31536000, true, 127, 127 * 3600 + (31536000 - 3600) * 117LL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RTCDriftCorrectionUs(c.elapsed, c.trim_read, c.trim), c.us) << c.elapsed << " " << int{c.trim};
  }
  // The first time minus the second is 2 s 200 µs, and the third argument is added: 2000200 - 300.
  EXPECT_EQ(RTCStepUs(timeval{5, 100}, timeval{2, 999900}, -300), 2000000 + 200 - 300);
}

// The rate is the drift sum over the elapsed seconds, e.g. 72000 / 7200 = 10; the 200 per second
// of the clamp cases lie beyond a byte's range.
TEST(TimeRTCTest, TrimTakesTheRateOrMovesOneStepTowardsIt) {
  struct Case {
    int64_t sum;
    int64_t elapsed;
    bool stored_read;
    int8_t stored;
    int8_t trim;
  };
  const Case cases[] = {
      {72000, 7200, false, 0, 10},    // no trim stored: the rate
      {-36000, 7200, true, 0, -5},    // a stored 0 counts as none
      {72000, 7200, true, 4, 5},      // below the rate: one up
      {72000, 7200, true, 14, 13},    // above: one down
      {72000, 7200, true, 10, 10},    // at the rate: stays
      {-7200 * 200, 7200, false, 0, -127},  // held within a byte, never -128
      {7200 * 200, 7200, false, 0, 127},
      {-7200 * 200, 7200, true, -127, -127},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextRTCTrim(c.sum, c.elapsed, c.stored_read, c.stored), c.trim) << c.sum << " " << int{c.stored};
  }
}

// Derived from the cases: for types 2 and 4 the stratum becomes source + |offset in ms| /
// per_stratum + 1, capped at 16, and 0 per stratum adds nothing for the offset; types 0 and 1 keep
// the stratum, a sample older than 300 s gives 16, and a nonzero fixed stratum wins over the
// offset rule.
TEST(TimeSlaveTest, SlaveStratumFromTheSourceAndTheOffset) {
  tstTimeConfig config{};
  config.lOffPerStratum = 50;
  struct Case {
    uint8_t fix;
    uint32_t per_stratum;
    uint8_t source;
    uint8_t type;
    int32_t s;
    int32_t ns;
    int64_t age;
    uint8_t before;
    uint8_t after;
  };
  const Case cases[] = {
      {0, 50, 1, 2, 0, 20000000, 10, 9, 2},          // 1 + 20/50 + 1
      {0, 50, 1, 2, 0, -120000000, 10, 9, 4},        // |-120| / 50 = 2
      {0, 50, 1, 4, 1, 0, 10, 9, 16},                // 1 + 1000/50 + 1 > 16
      {0, 50, 3, 1, 0, 0, 10, 9, 9},                 // phase only: unchanged
      {0, 50, 3, 0, 0, 0, 10, 9, 9},
      {0, 50, 1, 2, 0, 0, 301, 5, 16},               // too old
      {0, 50, 1, 1, 0, 0, 301, 5, 16},
      {5, 50, 1, 2, 0, 500000000, 10, 9, 5},         // fixed stratum
      {0, 0, 2, 2, 0, 400000000, 10, 9, 3},          // no offset per stratum
      {0, 1, 0, 2, 2146, 0, 10, 9, 16},              // 2146000 ms / 1: far above 16
  };
  for (const Case& c : cases) {
    config.byFixStratum = c.fix;
    config.lOffPerStratum = c.per_stratum;
    uint8_t stratum = c.before;
    // The age is the gap between the two times passed, 1000 and 1000 + age: 10 s passes, 301 s is
    // too old.
    CalcSlaveStratum(&stratum, c.source, c.type, c.s, c.ns, 1000, 1000 + c.age, config);
    EXPECT_EQ(stratum, c.after) << int{c.source} << " " << c.ns << " " << c.age;
  }
}

// Seconds and ns become µs truncated towards zero (-1500 ns gives -1); 2146 s still fits, 2147 s
// and -3000 s give the huge marker.
TEST(TimeSlaveTest, SlaveOffsetInMicroseconds) {
  EXPECT_EQ(SlaveOffsetUs(0, -1500), -1);
  EXPECT_EQ(SlaveOffsetUs(2146, 999999999), 2146999999);
  EXPECT_EQ(SlaveOffsetUs(2147, 0), SLAVE_OFFSET_HUGE);
  EXPECT_EQ(SlaveOffsetUs(-3000, 0), SLAVE_OFFSET_HUGE);
}

// The instant returned lies strictly after the argument: passing a leap instant itself gives the
// one half a year later, and one second before an instant gives that instant.
TEST(TimeLeapTest, NextLeapInstantIsFirstJulyOrFirstJanuary) {
  EXPECT_EQ(NextLeapInstant(1782860400), 1782864000);  // 30.06.2026 23:00 -> 01.07.2026
  EXPECT_EQ(NextLeapInstant(1767225600), 1782864000);  // 01.01.2026 00:00 -> 01.07.2026
  EXPECT_EQ(NextLeapInstant(1782864000), 1798761600);  // 01.07.2026 -> 01.01.2027
  EXPECT_EQ(NextLeapInstant(1798761599), 1798761600);  // 31.12.2026 23:59:59
}

// The warning covers exactly the 3600 s before the date, from date - 3600 to date - 1, and only
// while the mode is not off.
TEST(TimeLeapTest, WarningInTheHourBeforeTheLeapDate) {
  const uint32_t date = 1782864000;
  SetLeapSettings(LEAP_MODE_INSERT, date);
  EXPECT_EQ(CheckLeapSecondWarn(date - 3601), 0);
  EXPECT_EQ(CheckLeapSecondWarn(date - 3600), 1);
  EXPECT_EQ(CheckLeapSecondWarn(date - 1), 1);
  EXPECT_EQ(CheckLeapSecondWarn(date), 0);
  SetLeapSettings(LEAP_MODE_OFF, date);
  EXPECT_EQ(CheckLeapSecondWarn(date - 1), 0);
  // The leap settings are shared state; this plain test has no fixture that would clear them for
  // the tests after it.
  SetLeapSettings(LEAP_MODE_OFF, 0);
}

}  // namespace
