// The DCF77 decoder against pulse trains coded here, bit by bit, after the
// DCF77 format: good minutes, a leap minute, and the faults a receiver sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/receivers/dcf_decoder.h"
#include "sim/tests/receivers/dcf_test_coder.h"

namespace sim {
namespace {

constexpr int64_t kSec = 1000000000;

constexpr int64_t kStart = int64_t{1806195600} * kSec;  // any second 0 of a minute
const MinuteFields kEarly = {27, 3, 28, 7, 1, 59, false, true, false};
const MinuteFields kSummer = {27, 3, 28, 7, 3, 0, true, false, false};

std::vector<std::string> Lines(const std::vector<DcfPulse>& pulses) {
  std::vector<std::string> lines;
  for (const DcfMinute& minute : DecodeDcfPulses(pulses)) lines.push_back(FormatDcfMinute(minute));
  return lines;
}

TEST(DcfDecoderTest, MinutesAfterTheFirstMinuteMark) {
  Train train(kStart - 30 * kSec);
  for (int s = 30; s < 59; ++s) train.Pulse(100);  // the end of a minute: not decoded
  train.Gap();
  train.Minute(CodeDcfMinute(kEarly));
  train.Minute(CodeDcfMinute(kSummer));
  train.Pulse(100);  // the next minute has begun
  const std::vector<DcfMinute> minutes = DecodeDcfPulses(train.pulses());
  ASSERT_EQ(minutes.size(), 2u);
  EXPECT_EQ(minutes[0].label_s, kStart / kSec);
  EXPECT_EQ(minutes[0].seconds, 60);
  EXPECT_EQ(FormatDcfMinute(minutes[0]), "2027-03-28 01:59 CET weekday 7 A1=1 A2=0 parity ok");
  EXPECT_EQ(FormatDcfMinute(minutes[1]), "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity ok");
}

// 14:35 on Tuesday 7 July 2026 in summer time, every field and flag read back.
TEST(DcfDecoderTest, FieldsOfAMinute) {
  const MinuteFields fields = {26, 7, 7, 2, 14, 35, true, false, true};
  Train train(kStart - 2 * kSec);
  train.Pulse(100);  // second 58 of the minute before
  train.Gap();
  train.Minute(CodeDcfMinute(fields));
  train.Pulse(100);
  const std::vector<DcfMinute> minutes = DecodeDcfPulses(train.pulses());
  ASSERT_EQ(minutes.size(), 1u);
  const DcfMinute& m = minutes[0];
  EXPECT_EQ(m.year, 2026);
  EXPECT_EQ(m.month, 7);
  EXPECT_EQ(m.day, 7);
  EXPECT_EQ(m.weekday, 2);
  EXPECT_EQ(m.hour, 14);
  EXPECT_EQ(m.minute, 35);
  EXPECT_TRUE(m.summer);
  EXPECT_FALSE(m.announce);
  EXPECT_TRUE(m.leap_warning);
  EXPECT_TRUE(m.parity_faults.empty());
  EXPECT_TRUE(m.faults.empty());
}

TEST(DcfDecoderTest, LeapMinuteHasSixtyOneSeconds) {
  MinuteFields before = {26, 12, 31, 4, 23, 59, false, false, true};
  MinuteFields after = {27, 1, 1, 5, 0, 0, false, false, false};
  Train train(kStart - 2 * kSec);
  train.Pulse(100);
  train.Gap();
  train.Minute(CodeDcfMinute(before), true);
  train.Minute(CodeDcfMinute(after));
  train.Pulse(100);
  const std::vector<DcfMinute> minutes = DecodeDcfPulses(train.pulses());
  ASSERT_EQ(minutes.size(), 2u);
  EXPECT_EQ(minutes[0].seconds, 61);
  EXPECT_EQ(FormatDcfMinute(minutes[0]), "2026-12-31 23:59 CET weekday 4 A1=0 A2=1 parity ok leap second");
  EXPECT_EQ(minutes[1].seconds, 60);
  EXPECT_EQ(FormatDcfMinute(minutes[1]), "2027-01-01 00:00 CET weekday 5 A1=0 A2=0 parity ok");
}

struct FaultCase {
  const char* name;
  void (*spoil)(std::vector<int>& bits, std::vector<int>& lengths);  // lengths: per second, 0 none
  const char* line;
};

// A minute of kSummer spoiled one way, between two good ones.
std::string SpoiledLine(const FaultCase& c) {
  std::vector<int> bits = CodeDcfMinute(kSummer);
  std::vector<int> lengths;
  c.spoil(bits, lengths);
  if (lengths.empty()) {
    for (int bit : bits) lengths.push_back(bit != 0 ? 200 : 100);
  }
  Train train(kStart);
  train.Minute(CodeDcfMinute(kEarly));
  for (int length : lengths) {
    if (length == 0) {
      train.Gap();
    } else {
      train.Pulse(length);
    }
  }
  train.Gap();  // second 59
  train.Minute(CodeDcfMinute(kEarly));
  train.Pulse(100);
  const std::vector<std::string> lines = Lines(train.pulses());
  // The first minute has no mark before it; the spoiled one comes first.
  return lines.empty() ? "" : lines.front();
}

TEST(DcfDecoderTest, FaultsOfAMinute) {
  const FaultCase cases[] = {
      {"minute parity", [](std::vector<int>& b, std::vector<int>&) { b[28] ^= 1; },
       "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity wrong (minute)"},
      {"hour parity", [](std::vector<int>& b, std::vector<int>&) { b[35] ^= 1; },
       "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity wrong (hour)"},
      {"a date bit", [](std::vector<int>& b, std::vector<int>&) { b[45] ^= 1; },
       "2027-02-28 03:00 CEST weekday 7 A1=0 A2=0 parity wrong (date)"},
      {"a digit above 9", [](std::vector<int>& b, std::vector<int>&) { b[22] = b[24] = 1; },
       "2027-03-28 03:?? CEST weekday 7 A1=0 A2=0 parity ok, minute not BCD"},
      {"bit 20", [](std::vector<int>& b, std::vector<int>&) { b[20] = 0; },
       "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity ok, bit 20 = 0"},
      {"season bits", [](std::vector<int>& b, std::vector<int>&) { b[18] = 1; },
       "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity ok, bits 17/18 = 11"},
      {"missing pulse",
       [](std::vector<int>& b, std::vector<int>& l) {
         for (int bit : b) l.push_back(bit != 0 ? 200 : 100);
         l[23] = 0;
       },
       "minute from 2027-03-28T01:01:00Z: no pulse in second 23"},
      {"pulse of a wrong length",
       [](std::vector<int>& b, std::vector<int>& l) {
         for (int bit : b) l.push_back(bit != 0 ? 200 : 100);
         l[40] = 150;
       },
       "minute from 2027-03-28T01:01:00Z: pulse of 150 ms in second 40"},
  };
  for (const FaultCase& c : cases) EXPECT_EQ(SpoiledLine(c), c.line) << c.name;
}

// Pulses missing next to each other before the first minute mark leave a
// gap that is no minute mark: the minutes are read from the true marks.
TEST(DcfDecoderTest, GapOfMissingPulsesIsNoMinuteMark) {
  Train train(kStart - 30 * kSec);
  for (int s = 30; s < 59; ++s) {
    if (s == 40 || s == 41) {
      train.Gap();
    } else {
      train.Pulse(100);
    }
  }
  train.Gap();
  train.Minute(CodeDcfMinute(kEarly));
  train.Minute(CodeDcfMinute(kSummer));
  train.Pulse(100);
  EXPECT_EQ(Lines(train.pulses()), (std::vector<std::string>{"2027-03-28 01:59 CET weekday 7 A1=1 A2=0 parity ok",
                                                             "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity ok"}));
}

TEST(DcfDecoderTest, MissingMinuteMark) {
  Train train(kStart);
  train.Minute(CodeDcfMinute(kEarly));
  std::vector<int> bits = CodeDcfMinute(kSummer);
  for (int bit : bits) train.Pulse(bit != 0 ? 200 : 100);
  for (int s = 0; s < 10; ++s) train.Pulse(100);  // second 59 has a pulse: no mark
  EXPECT_EQ(Lines(train.pulses()),
            (std::vector<std::string>{"minute from 2027-03-28T01:01:00Z: no minute mark after 68 s"}));
}

TEST(DcfDecoderTest, NothingToDecode) {
  EXPECT_TRUE(DecodeDcfPulses({}).empty());
  Train train(kStart);
  for (int s = 0; s < 30; ++s) train.Pulse(100);
  EXPECT_TRUE(DecodeDcfPulses(train.pulses()).empty());
}

}  // namespace
}  // namespace sim
