// UTC of the world's continuous scale with an inserted and a deleted leap
// second: before, during and after each.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/world/utc_scale.h"

namespace sim {
namespace {

// Nanoseconds per second; times are seconds times kSec.
constexpr int64_t kSec = 1000000000;
constexpr int64_t kJuly2027 = 1814400000;  // 2027-07-01T00:00:00Z
constexpr int64_t kJan2028 = 1830297600;   // 2028-01-01T00:00:00Z

// An inserted second (+1) at the first midnight and a deleted second (-1) at the second, sorted by
// utc_s.
const WorldLeap kLeaps[] = {{kJuly2027, +1}, {kJan2028, -1}};

// UtcOfScale maps the continuous scale to UTC. The inserted second shows as a repeat of the second
// before midnight. After it, the scale is one second ahead, so scale (kJan2028-1)+0.9 s gives UTC
// (kJan2028-2)+0.9 s. The deletion removes that offset, so from kJan2028 on the two agree.
TEST(UtcScaleTest, InsertedAndDeletedSecondsByCase) {
  struct Case {
    const char* name;
    int64_t scale_ns;
    int64_t utc_ns;
  } const kCases[] = {
      {"long before", 1000 * kSec, 1000 * kSec},
      {"23:59:59.5 before the insertion", (kJuly2027 - 1) * kSec + kSec / 2, (kJuly2027 - 1) * kSec + kSec / 2},
      {"23:59:60 shows as 23:59:59", kJuly2027 * kSec, (kJuly2027 - 1) * kSec},
      {"23:59:60.75", kJuly2027 * kSec + 3 * kSec / 4, (kJuly2027 - 1) * kSec + 3 * kSec / 4},
      {"00:00:00 after the insertion", (kJuly2027 + 1) * kSec, kJuly2027 * kSec},
      {"23:59:58 before the deletion", (kJan2028 - 2 + 1) * kSec, (kJan2028 - 2) * kSec},
      {"23:59:58.9 before the deletion", (kJan2028 - 1) * kSec + 9 * kSec / 10,
       (kJan2028 - 2) * kSec + 9 * kSec / 10},
      {"23:59:59 skipped: 00:00:00", kJan2028 * kSec, kJan2028 * kSec},
      {"after both", (kJan2028 + 100) * kSec, (kJan2028 + 100) * kSec},
  };
  for (const Case& c : kCases) {
    // 2 is the number of entries in kLeaps.
    EXPECT_EQ(UtcOfScale(kLeaps, 2, c.scale_ns), c.utc_ns) << c.name;
  }
}

// ScaleOfUtc is the inverse. A UTC instant that occurs twice maps to its first scale instant. An
// instant in the deleted second maps to the scale instant of the skip, kJan2028.
TEST(UtcScaleTest, ScaleOfUtcFindsTheFirstInstant) {
  struct Case {
    const char* name;
    int64_t utc_ns;
    int64_t scale_ns;
  } const kCases[] = {
      {"before", 1000 * kSec, 1000 * kSec},
      {"23:59:59 first time", (kJuly2027 - 1) * kSec, (kJuly2027 - 1) * kSec},
      {"00:00:00 after the insertion", kJuly2027 * kSec, (kJuly2027 + 1) * kSec},
      {"23:59:58 before the deletion", (kJan2028 - 2) * kSec, (kJan2028 - 1) * kSec},
      {"the skipped 23:59:59.5: the skip", (kJan2028 - 1) * kSec + kSec / 2, kJan2028 * kSec},
      {"00:00:00 after the deletion", kJan2028 * kSec, kJan2028 * kSec},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ScaleOfUtc(kLeaps, 2, c.utc_ns), c.scale_ns) << c.name;
  }
  // Round trip wherever UTC exists, a second apart around both leaps.
  for (int64_t midnight : {kJuly2027, kJan2028}) {
    for (int64_t s = midnight - 3; s < midnight + 3; ++s) {
      // The deleted second has no UTC, so it cannot make a round trip.
      if (s == kJan2028 - 1) continue;  // skipped
      EXPECT_EQ(UtcOfScale(kLeaps, 2, ScaleOfUtc(kLeaps, 2, s * kSec)), s * kSec) << s;
    }
  }
}

// LeapAtOrAfter returns the first leap with utc_s not before the given second. It returns null
// past the last leap or when the count is 0.
TEST(UtcScaleTest, NextLeapAtOrAfter) {
  EXPECT_EQ(LeapAtOrAfter(kLeaps, 2, 0)->utc_s, kJuly2027);
  EXPECT_EQ(LeapAtOrAfter(kLeaps, 2, kJuly2027)->utc_s, kJuly2027);
  EXPECT_EQ(LeapAtOrAfter(kLeaps, 2, kJuly2027 + 1)->direction, -1);
  EXPECT_EQ(LeapAtOrAfter(kLeaps, 2, kJan2028 + 1), nullptr);
  EXPECT_EQ(LeapAtOrAfter(kLeaps, 0, 0), nullptr);
}

}  // namespace
}  // namespace sim
