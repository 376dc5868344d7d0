// The main and optical-link DCF outputs second by second: the register
// values a minute produces, the first minute before any preparation, and the
// main output switched off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/outputs/dcf_out.h"
#include "daemon/outputs/tests/dcf/dcf_fixture.h"

namespace {

using dcftest::RegWrite;
using dcftest::Utc;

// The minute sent from 2026-07-07 12:35:00 UTC: 14:36 CEST, Tuesday
// 07.07.26, summer time; seconds 0..58.
const std::string kMinute1436Local =
    "0000000000000000" "0" "10" "0" "1" "0110110" "0" "001010" "0" "111000" "010" "11100" "01100100" "0";
// The same minute in UTC (12:36) with the main output's flags.
const std::string kMinute1236Utc =
    "0000000000000000" "0" "10" "0" "1" "0110110" "0" "010010" "0" "111000" "010" "11100" "01100100" "0";
// The optical link while the main output is off: winter flags.
const std::string kMinute1236UtcWinterFlags =
    "0000000000000000" "0" "01" "0" "1" "0110110" "0" "010010" "0" "111000" "010" "11100" "01100100" "0";

// What a second writes: main (144) and optical-link (146) pulse lengths.
struct Pulses {
  uint32_t main;
  uint32_t optical;
};

class DCFOutTest : public dcftest::DCFTest {
 protected:
  void SetUp() override {
    DCFTest::SetUp();
    out_.stConfig.byMode = DCF_OUT_MODE_ON;
    out_.stConfig.bySeason = dcftest::CET_SLOT;
  }
  // Works `count` seconds from `first` on; each must write 144, then 146.
  std::vector<Pulses> Run(int64_t first, int count) {
    std::vector<Pulses> pulses;
    for (int64_t t = first; t < first + count; ++t) {
      DCFOutSecond(out_, t);
      const std::vector<RegWrite> writes = TakeWrites();
      EXPECT_EQ(writes.size(), 2u) << "second " << t;
      if (writes.size() != 2) return pulses;
      EXPECT_EQ(writes[0].reg, kFpgaRegMainDCF);
      EXPECT_EQ(writes[1].reg, kFpgaRegOpticalLinkDCF);
      pulses.push_back({writes[0].value, writes[1].value});
    }
    return pulses;
  }
  // The pulse a tick at second s of a minute sending `bits` writes for s + 1
  // (s = 59: second 0 of the next minute, always short).
  static uint32_t Expected(const std::string& bits, int s) {
    if (s == 58) return 0;
    if (s == 59) return 100;
    return bits[s + 1] == '1' ? 200 : 100;
  }

  tstDCFOut out_;
};

TEST_F(DCFOutTest, FirstMinuteThenAWholeMinuteSecondBySecond) {
  const std::vector<Pulses> pulses = Run(Utc(2026, 7, 7, 12, 34, 0), 120);
  ASSERT_EQ(pulses.size(), 120u);
  // Nothing is prepared before the first second 58: no pulse up to second
  // 59, whose tick sends second 0 of the minute prepared in 58.
  for (int s = 0; s < 59; ++s) {
    EXPECT_EQ(pulses[s].main, 0u) << "second " << s;
    EXPECT_EQ(pulses[s].optical, 0u) << "second " << s;
  }
  EXPECT_EQ(pulses[59].main, 100u);
  EXPECT_EQ(pulses[59].optical, 100u);
  for (int s = 0; s < 60; ++s) {
    EXPECT_EQ(pulses[60 + s].main, Expected(kMinute1436Local, s)) << "second " << s;
    EXPECT_EQ(pulses[60 + s].optical, Expected(kMinute1236Utc, s)) << "second " << s;
  }
  EXPECT_FALSE(Alarm(ALARM_DCF_OUT_SEASON));
}

TEST_F(DCFOutTest, PulsesOfSecondsZeroTo58SendTheCodedMinute) {
  const std::vector<Pulses> pulses = Run(Utc(2026, 7, 7, 12, 34, 58), 60);
  ASSERT_EQ(pulses.size(), 60u);
  // The tick of second 58 writes second 59's pulse (none), the others the
  // pulse of seconds 0..58 of the minute from 12:35:00.
  EXPECT_EQ(pulses[0].main, 0u);
  std::vector<uint32_t> main, optical;
  for (size_t i = 1; i < pulses.size(); ++i) {
    main.push_back(pulses[i].main);
    optical.push_back(pulses[i].optical);
  }
  EXPECT_EQ(dcftest::MinuteOfPulses(main), kMinute1436Local);
  EXPECT_EQ(dcftest::MinuteOfPulses(optical), kMinute1236Utc);
}

TEST_F(DCFOutTest, MainOutputOffWritesNoPulseClearsItsAlarmAndLeavesTheOpticalLinkInWinterFlags) {
  out_.stConfig.byMode = 0;
  SetAlarm(stAlarm, ALARM_DCF_OUT_SEASON);
  const std::vector<Pulses> pulses = Run(Utc(2026, 7, 7, 12, 34, 58), 60);
  ASSERT_EQ(pulses.size(), 60u);
  EXPECT_FALSE(Alarm(ALARM_DCF_OUT_SEASON));
  std::vector<uint32_t> optical;
  for (size_t i = 0; i < pulses.size(); ++i) {
    EXPECT_EQ(pulses[i].main, 0u);
    if (i > 0) optical.push_back(pulses[i].optical);
  }
  EXPECT_EQ(dcftest::MinuteOfPulses(optical), kMinute1236UtcWinterFlags);
}

TEST_F(DCFOutTest, MinuteMissedBySkippingSecond58SendsNoStaleBits) {
  Run(Utc(2026, 7, 7, 12, 34, 58), 5);
  // The clock moves on past second 58 of 12:35: the minute of 12:36 was
  // never prepared, so no pulses are sent in it.
  const std::vector<Pulses> pulses = Run(Utc(2026, 7, 7, 12, 35, 59), 3);
  ASSERT_EQ(pulses.size(), 3u);
  for (const Pulses& p : pulses) {
    EXPECT_EQ(p.main, 0u);
    EXPECT_EQ(p.optical, 0u);
  }
}

}  // namespace
