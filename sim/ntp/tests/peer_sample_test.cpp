// The NTP sample record made of a system peer's variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ntp/peer_sample.h"

namespace sim {
namespace {

// Reads four bytes least significant first and reinterprets them as signed, so a negative field
// comes back negative: the bytes 2C CF FF FF give 0xFFFFCF2C, which is -12500.
int32_t Le32(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 |
                              static_cast<uint32_t>(at[3]) << 24);
}

// Each case holds the three variables as ntpq text and the record fields they must give: the
// offset split into seconds and microseconds, and the stratum and reach bytes.
struct SampleCase {
  const char* offset;
  const char* stratum;
  const char* reach;
  int32_t seconds;
  int32_t micros;
  uint8_t expected_stratum;
  uint8_t expected_reach;
};

TEST(NtpSampleRecordTest, OffsetSplitWithItsSignStratumAndReach) {
  // The offset is in milliseconds and both parts keep its sign, with the fraction cut off past the
  // microsecond: "-1500.2509" gives -1 s and -500250 µs, and "-0.0004" gives 0. Reach is read as
  // hex ("0x1"), octal ("0377" is 255) or decimal.
  const SampleCase cases[] = {
      {"12.5", "1", "0xff", 0, 12500, 1, 0xff},
      {"-12.5", "2", "0x1", 0, -12500, 2, 1},
      {"2500.000", "3", "0377", 2, 500000, 3, 0xff},
      {"-1500.2509", "1", "7", -1, -500250, 1, 7},
      {"-0.0004", "1", "0", 0, 0, 1, 0},
      {"1000.0", "16", "0", 1, 0, 16, 0},
      {"0.001", "20", "0x3", 0, 1, 16, 3},  // a stratum above 16 is 16
  };
  for (const SampleCase& c : cases) {
    std::vector<ntpq::Variable> variables = {
        {"srcadr", "198.18.0.1", false}, {"offset", c.offset, false},
        {"stratum", c.stratum, false},   {"reach", c.reach, false}};
    uint8_t record[kNtpSampleSize];
    ASSERT_TRUE(MakeNtpSample(variables, record)) << c.offset;
    // Byte 1 marks the record as an NTP sample.
    EXPECT_EQ(record[1], 3) << c.offset;
    EXPECT_EQ(Le32(&record[4]), c.seconds) << c.offset;
    EXPECT_EQ(Le32(&record[8]), c.micros) << c.offset;
    EXPECT_EQ(record[56], c.expected_stratum) << c.offset;
    EXPECT_EQ(record[58], c.expected_reach) << c.offset;
  }
}

// Without an offset that parses as a number, no record is made: the offset may be missing, not
// numeric, or the list may be empty.
TEST(NtpSampleRecordTest, NoOffsetNoSample) {
  uint8_t record[kNtpSampleSize];
  EXPECT_FALSE(MakeNtpSample({{"stratum", "1", false}}, record));
  EXPECT_FALSE(MakeNtpSample({{"offset", "fast", false}}, record));
  EXPECT_FALSE(MakeNtpSample({}, record));
}

}  // namespace
}  // namespace sim
