// The reference-clock record as the NTP daemon's reference clock sees it,
// and the offset of an ntpdig measurement.
#include <gtest/gtest.h>

#include <string>

#include "sim/ntp/ntpdig_result.h"
#include "sim/ntp/refclock_sample.h"

namespace sim {
namespace {

// The stratum and leap bytes as stored in the record, and the view ViewOf must make of them.
struct RecordCase {
  uint8_t stratum;
  uint8_t leap;
  int expected_stratum;
  int expected_leap;
};

TEST(RefclockViewTest, StratumAndLeapOfTheRecord) {
  // Strata up to 15 pass unchanged. Leap 0, 1 and 2 map to none, add and delete, and leap 7 reads
  // as none. Any stratum of 16 or above reads as 15 and not in sync, whatever the leap byte holds.
  const RecordCase cases[] = {
      {0, 0, 0, kLeapNone},         {1, 0, 1, kLeapNone},
      {0, 1, 0, kLeapAddSecond},    {0, 2, 0, kLeapDelSecond},
      {3, 7, 3, kLeapNone},         {15, 1, 15, kLeapAddSecond},
      {16, 0, 15, kLeapNotInSync},  {16, 1, 15, kLeapNotInSync},
      {255, 2, 15, kLeapNotInSync},
  };
  for (const RecordCase& c : cases) {
    // Stratum, leap, then text, with the rest of the record zero-filled by the aggregate
    // initialiser.
    uint8_t record[kRefclockRecordSize] = {c.stratum, c.leap, 'O', 'R', 'B', 0};
    RefclockView view = ViewOf(record);
    EXPECT_EQ(view.stratum, c.expected_stratum) << int(c.stratum) << "/" << int(c.leap);
    EXPECT_EQ(view.leap, c.expected_leap) << int(c.stratum) << "/" << int(c.leap);
  }
}

TEST(NtpdigOffsetTest, OffsetOfTheJsonOutput) {
  struct Case {
    std::string json;
    bool ok;
    int64_t offset_ns;
  };
  // Seconds become nanoseconds, so 0.037033 gives 37033000 and -2.500000001 keeps all its digits.
  // Negative zero gives 0. A non-object, a string, nan, or 1e300 (beyond int64 nanoseconds) is
  // rejected.
  const Case cases[] = {
      {R"({"time":"2026-12-13 01:20:23.569","offset":0.037033,"precision":1e-06,"host":"127.0.0.1","stratum":1})",
       true, 37033000},
      {R"({"offset":-2.500000001,"stratum":1})", true, -2500000001},
      {R"({"offset":1e-3})", true, 1000000},
      {R"({"offset":-0.0})", true, 0},
      {"", false, 0},
      {"[]", false, 0},
      {R"({"offset":"x"})", false, 0},
      {R"({"offset":nan})", false, 0},
      {R"({"offset":1e300})", false, 0},
  };
  for (const Case& c : cases) {
    // The output value is checked only when the parse succeeds.
    int64_t offset = 12345;
    EXPECT_EQ(NtpdigOffset(c.json, &offset), c.ok) << c.json;
    if (c.ok) {
      EXPECT_EQ(offset, c.offset_ns) << c.json;
    }
  }
}

}  // namespace
}  // namespace sim
