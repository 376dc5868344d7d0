// The redundancy partner on DCF input 1: the records, marks and counter made
// from the partner's pulses, and a device whose own optical-link output is
// wired back to its input 1 (the partner's record read through another
// board object, with the cable's delay).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/fpga.h"
#include "sim/clock/sim_clock.h"
#include "sim/receivers/civil_time.h"
#include "sim/receivers/partner_input.h"
#include "sim/receivers/receiver_input.h"
#include "sim/tests/board/fpga_output_fixture.h"
#include "sim/tests/orbsim/run_orbsim.h"
#include "sim/tests/receivers/dcf_test_coder.h"
#include "sim/tests/receivers/receiver_fixture.h"
#include "sim/world/world.h"

namespace sim {
namespace {

constexpr int64_t kSec = kNsPerSec;
const int64_t kNoon = UtcSecondsOf(2027, 1, 10, 12, 0, 0);  // a Sunday
// The minute from 12:00 sends the time of the mark that ends it, 12:01.
const MinuteFields kAtOne = {27, 1, 10, 7, 12, 1, false, false, false};
const MinuteFields kAtTwoLeap = {27, 1, 10, 7, 12, 2, false, false, true};

// Pulses from the end of the minute before 12:00 on: seconds 50..58, the
// second without pulse, then `minutes` coded minutes and the next mark.
std::vector<DcfPulse> Pulses(const std::vector<MinuteFields>& minutes) {
  Train train((kNoon - 10) * kSec);
  for (int s = 50; s < 59; ++s) train.Pulse(100);
  train.Gap();
  for (const MinuteFields& minute : minutes) train.Minute(CodeDcfMinute(minute));
  train.Pulse(100);
  return train.pulses();
}

using PartnerInputTest = ReceiverTest;

TEST_F(PartnerInputTest, RecordOfTheNewestMinuteOnceItsMarkHasArrived) {
  const std::vector<DcfPulse> pulses = Pulses({kAtOne, kAtTwoLeap});
  const int64_t mark = pulses.back().start_ns;  // 12:02:00
  DcfRecordFields fields;
  int64_t arrival = 0;
  ASSERT_TRUE(PartnerTelegram(board(), pulses, INT64_MIN, SeasonRecord{}, &fields, &arrival));
  EXPECT_EQ(arrival, mark);
  EXPECT_EQ(fields.received_utc_s, kNoon + 120);
  EXPECT_EQ(fields.last_good_s, kNoon + 120);
  EXPECT_EQ(fields.system_ns, DeviceTimeAtTrue(board(), mark));
  EXPECT_EQ(fields.leap, 1u);  // bit 19 of that minute
  // Handed out once: nothing newer has arrived.
  EXPECT_FALSE(PartnerTelegram(board(), pulses, arrival, SeasonRecord{}, &fields, &arrival));
  // The season record written to the input takes the sent time back, as the driver does.
  ASSERT_TRUE(PartnerTelegram(board(), pulses, INT64_MIN, SeasonRecord{3600, 3600}, &fields, &arrival));
  EXPECT_EQ(fields.received_utc_s, kNoon + 120 - 3600);
}

TEST_F(PartnerInputTest, MinuteWithoutSeasonBitsAsSentWhileTheMainOutputIsOff) {
  Train train((kNoon - 10) * kSec);
  for (int s = 50; s < 59; ++s) train.Pulse(100);
  train.Gap();
  std::vector<int> bits = CodeDcfMinute(kAtOne);
  bits[18] = 0;  // bits 17/18 = 00: the sender's main output gives no season
  train.Minute(bits);
  train.Pulse(100);
  DcfRecordFields fields;
  int64_t arrival = 0;
  ASSERT_TRUE(PartnerTelegram(board(), train.pulses(), INT64_MIN, SeasonRecord{}, &fields, &arrival));
  EXPECT_EQ(fields.received_utc_s, kNoon + 60);
}

TEST_F(PartnerInputTest, MinuteWithAMissingPulseGivesNoRecord) {
  std::vector<DcfPulse> pulses = Pulses({kAtOne});
  pulses.erase(pulses.begin() + 9 + 30);  // second 30 of the minute from 12:00
  DcfRecordFields fields;
  int64_t arrival = 0;
  EXPECT_FALSE(PartnerTelegram(board(), pulses, INT64_MIN, SeasonRecord{}, &fields, &arrival));
  // Before the mark that ends a minute there is no record of it either.
  pulses = Pulses({kAtOne});
  pulses.pop_back();
  EXPECT_FALSE(PartnerTelegram(board(), pulses, INT64_MIN, SeasonRecord{}, &fields, &arrival));
}

TEST_F(PartnerInputTest, CounterAndLastMarkFollowTheArrivedPulses) {
  ReceiverSettings settings = DefaultReceiver(ReceiverType::kPartner, (kNoon - 10) * kSec);
  std::vector<DcfPulse> pulses;
  int64_t arrival = 0;
  EXPECT_FALSE(PartnerLastMark(pulses, &arrival));
  EXPECT_EQ(PartnerCounter(settings, pulses), 0u);
  pulses = Pulses({kAtOne});
  ASSERT_TRUE(PartnerLastMark(pulses, &arrival));
  EXPECT_EQ(arrival, pulses.back().start_ns);
  // 12:01:00 is the 71st second from 11:59:50: second 59's missing pulse counts.
  EXPECT_EQ(PartnerCounter(settings, pulses), 71u);
}

TEST_F(PartnerInputTest, OnlyInputOneTakesAPartnerAndOrbsimNamesIt) {
  EXPECT_EQ(SetReceiver(board(), kReceiverInput, DefaultReceiver(ReceiverType::kPartner, 0)), -1);
  EXPECT_EQ(SetReceiver(board(), kPartnerInput, DefaultReceiver(ReceiverType::kDcf77, 0)), -1);
  std::string out;
  EXPECT_NE(RunOrbsim("receiver 1 partner " + board().Root() + "/nowhere", &out), 0) << out;
  ASSERT_EQ(RunOrbsim("receiver 1 partner " + board().Root() + " delay 2000", &out), 0) << out;
  EXPECT_NE(out.find("input 1: partner"), std::string::npos) << out;
  EXPECT_EQ(PartnerRoot(board()), board().Root());
  const ReceiverSettings settings = GetReceiver(board(), kPartnerInput);
  EXPECT_EQ(TypeOf(settings), ReceiverType::kPartner);
  EXPECT_EQ(settings.extra_delay_ns, 2000);
}

// A device whose optical-link output is wired back to its own input 1.
class PartnerLoopTest : public FpgaOutputFixture {
 protected:
  static constexpr int64_t kDeviceAhead = 250000000;  // device clock - true time
  static constexpr int64_t kCableNs = kPartnerCableNs;

  void SetUp() override {
    DeviceTest::SetUp();
    StartDevice((kNoon - 10) * kSec, [](SimClock& clock) { clock.SetOffsetFromTrue(kDeviceAhead); });
    ASSERT_EQ(SetPartnerRoot(board(), board().Root()), 0);
    ASSERT_EQ(SetReceiver(board(), kPartnerInput, DefaultReceiver(ReceiverType::kPartner, TrueNow())), 0);
  }
  // Lets the device clock reach `device_s` + 0.5 s and programs the optical
  // output's pulse for the mark after it.
  void SendAt(int64_t device_s, int length_ms) {
    const int64_t target = device_s * kSec + kSec / 2;
    SleepTrue(target - SimClock(board()).NowNs());
    if (length_ms > 0) Write(kFpgaOpticalDcfRegister, static_cast<uint32_t>(length_ms), 2);
  }
};

TEST_F(PartnerLoopTest, InputOneReadsTheOpticalOutputOverTheCable) {
  // Device seconds 11:59:51 .. 11:59:58 carry pulses, 11:59:59 none, then the
  // minute from 12:00 and the mark of 12:01.
  for (int64_t s = kNoon - 10; s < kNoon - 2; ++s) SendAt(s, 100);
  SendAt(kNoon - 2, 0);
  const std::vector<int> bits = CodeDcfMinute(kAtOne);
  for (int k = 0; k < 59; ++k) SendAt(kNoon - 1 + k, bits[static_cast<size_t>(k)] != 0 ? 200 : 100);
  SendAt(kNoon + 58, 0);
  SendAt(kNoon + 59, 100);
  SleepTrue(kSec);  // to 12:01:00.5 of the device clock

  uint8_t record[kDcfRecordSize];
  ASSERT_EQ(ReceiverRecordAt(board(), kPartnerInput, TrueNow(), record), 32);
  const DcfRecordFields fields = DecodeDcfRecord(record);
  EXPECT_EQ(fields.received_utc_s, kNoon + 60);
  // The mark left at the device's 12:01:00 and took the cable's time (the
  // record holds microseconds).
  EXPECT_EQ(fields.system_ns, (kNoon + 60) * kSec + kCableNs / 1000 * 1000);
  EXPECT_EQ(ReceiverRecordAt(board(), kPartnerInput, TrueNow(), record), 0);  // read once

  SynchMeasurement phase;
  ASSERT_TRUE(SynchInputAt(board(), kPartnerInput, TrueNow(), true, &phase));
  EXPECT_TRUE(phase.ready);
  EXPECT_EQ(phase.count, static_cast<uint32_t>(kCableNs / kPhaseTickNs));
  ASSERT_TRUE(SynchInputAt(board(), kPartnerInput, TrueNow(), false, &phase));
  EXPECT_FALSE(phase.ready);  // consumed
  uint32_t counter = 0;
  ASSERT_TRUE(ReceiverCounterAt(board(), kPartnerInput, TrueNow(), &counter));
  EXPECT_GT(counter, 60u);

  // A pulled cable: nothing arrives, the counter stands.
  ASSERT_EQ(ChangeReceiver(board(), kPartnerInput,
                           [](ReceiverSettings& s) {
                             s.outage_from_ns = TrueNow();
                             s.outage_to_ns = TrueNow() + 3600 * kSec;
                           }),
            0);
  for (int64_t s = kNoon + 60; s < kNoon + 65; ++s) SendAt(s, 100);
  uint32_t later = 0;
  ASSERT_TRUE(ReceiverCounterAt(board(), kPartnerInput, TrueNow(), &later));
  EXPECT_EQ(later, counter);
}

}  // namespace
}  // namespace sim
