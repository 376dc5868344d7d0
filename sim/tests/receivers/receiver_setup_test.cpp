// Setting the receivers up: the factory receivers, the inputs taken over by
// tests that put records in by hand, and `orbsim receiver`.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/receivers/civil_time.h"
#include "sim/tests/orbsim/run_orbsim.h"
#include "sim/tests/receivers/receiver_fixture.h"

namespace sim {
namespace {

using ReceiverSetupTest = ReceiverTest;

// A fresh root puts a DCF77 receiver with its default jitter on input 2 and nothing on input 1.
// Neither input node has a record to hand out yet, so both reads return 0 bytes.
TEST_F(ReceiverSetupTest, FreshRootHasTheFactoryReceivers) {
  const int64_t before = TrueNow();
  ReceiverSettings receiver = GetReceiver(board(), kReceiverInput);
  EXPECT_EQ(TypeOf(receiver), ReceiverType::kDcf77);
  EXPECT_GE(receiver.start_ns, before);  // switched on now: nothing decoded yet
  EXPECT_EQ(receiver.jitter_ns, kDcf77JitterNs);
  EXPECT_EQ(TypeOf(GetReceiver(board(), kPartnerInput)), ReceiverType::kNone);
  uint8_t record[kDcfRecordSize];
  EXPECT_EQ(Open("/dev/orb_7710_3")->Read(record, sizeof record), 0);
  EXPECT_EQ(Open("/dev/orb_7710_2")->Read(record, sizeof record), 0);
  // The partner's input takes no DCF77 or GPS receiver.
  EXPECT_EQ(SetReceiver(board(), kPartnerInput, DefaultReceiver(ReceiverType::kGps, 0)), -1);
}

// Putting a record in by hand turns the input's type to kManual. The node then hands out exactly
// those 32 bytes once, and reads return 0 bytes until a receiver is set again.
TEST_F(ReceiverSetupTest, RecordPutInTakesTheInputOver) {
  const int64_t noon = UtcSecondsOf(2025, 7, 1, 12, 0, 0);
  Connect(ReceiverType::kGps, noon);
  uint8_t put[kDcfRecordSize] = {};
  // Byte 24 is the field checked against kGpsSatellites at the end, so the hand-put record carries
  // its own value there.
  put[24] = 3;
  ASSERT_EQ(PutDcfRecord(board(), kReceiverInput, put), 0);
  EXPECT_EQ(TypeOf(GetReceiver(board(), kReceiverInput)), ReceiverType::kManual);
  uint8_t record[kDcfRecordSize];
  std::unique_ptr<Device> input = Open("/dev/orb_7710_3");
  ASSERT_EQ(input->Read(record, sizeof record), 32);
  EXPECT_EQ(std::memcmp(record, put, sizeof put), 0);
  EXPECT_EQ(input->Read(record, sizeof record), 0);
  // A receiver set again delivers its own telegrams.
  Connect(ReceiverType::kGps, noon);
  // Connect switched the receiver on an hour before noon, so half a second past noon its GPS
  // telegram fills the record and byte 24 again.
  ASSERT_EQ(ReceiverRecordAt(board(), kReceiverInput, TrueAt(noon, 500000000), record), 32);
  EXPECT_EQ(record[24], kGpsSatellites);
}

TEST_F(ReceiverSetupTest, OrbsimSetsTheReceiver) {
  std::string out;
  // Without an input number the command addresses input 2. Noise, delay, sats and seed set
  // jitter_ns, extra_delay_ns, satellites and seed.
  ASSERT_EQ(RunOrbsim("receiver type gps noise 50 delay 120 sats 5 seed 9", &out), 0) << out;
  EXPECT_NE(out.find("input 2: gps"), std::string::npos) << out;
  ReceiverSettings s = GetReceiver(board(), kReceiverInput);
  EXPECT_EQ(TypeOf(s), ReceiverType::kGps);
  EXPECT_EQ(s.jitter_ns, 50);
  EXPECT_EQ(s.extra_delay_ns, 120);
  EXPECT_EQ(s.satellites, 5);
  EXPECT_EQ(s.seed, 9u);

  // A later command changes only the fields it names, and the two UTC stamps become true-time
  // nanoseconds through TrueOfUtc.
  ASSERT_EQ(RunOrbsim("receiver 2 outage 2025-07-01T12:00:00 2025-07-01T12:10:30 leap announce", &out), 0) << out;
  s = GetReceiver(board(), kReceiverInput);
  EXPECT_EQ(s.outage_from_ns, TrueOfUtc(UtcSecondsOf(2025, 7, 1, 12, 0, 0) * kNsPerSec));
  EXPECT_EQ(s.outage_to_ns, TrueOfUtc(UtcSecondsOf(2025, 7, 1, 12, 10, 30) * kNsPerSec));
  EXPECT_EQ(static_cast<LeapFault>(s.leap_fault), LeapFault::kAnnounce);
  EXPECT_EQ(s.seed, 9u);  // kept

  const int64_t before = TrueNow();
  // With now, the outage starts at the current true time and the number gives its length in
  // seconds, here 30 * kNsPerSec.
  ASSERT_EQ(RunOrbsim("receiver outage now 30", &out), 0) << out;
  s = GetReceiver(board(), kReceiverInput);
  EXPECT_GE(s.outage_from_ns, before);
  EXPECT_EQ(s.outage_to_ns - s.outage_from_ns, 30 * kNsPerSec);
  EXPECT_TRUE(InOutage(s, TrueNow()));
  // Choosing a type again brings back that type's defaults, so jitter_ns, set to 50 above, is
  // expected at kDcf77JitterNs at the end, while the seed stays.
  ASSERT_EQ(RunOrbsim("receiver outage off type dcf77", &out), 0) << out;
  s = GetReceiver(board(), kReceiverInput);
  EXPECT_EQ(TypeOf(s), ReceiverType::kDcf77);
  EXPECT_FALSE(InOutage(s, TrueNow()));
  EXPECT_EQ(s.seed, 9u);  // a new receiver keeps the seed

  ASSERT_EQ(RunOrbsim("receiver", &out), 0);
  EXPECT_NE(out.find("input 1: none"), std::string::npos) << out;
  EXPECT_NE(out.find("input 2: dcf77"), std::string::npos) << out;

  // Status 2 marks a bad command line: an unknown type or word, a missing or negative value, a
  // missing duration, or an outage that ends before it starts. Status 1 marks a receiver that
  // input 1 does not take.
  struct Case {
    const char* arguments;
    int status;
  } errors[] = {{"receiver type radio", 2},       {"receiver noise", 2},
                {"receiver noise -5", 2},         {"receiver leap sometimes", 2},
                {"receiver outage now", 2},       {"receiver outage 2025-07-01T12:00:00 2025-07-01T11:00:00", 2},
                {"receiver volume 3", 2},         {"receiver 1 type gps", 1}};
  for (const Case& c : errors) {
    EXPECT_EQ(RunOrbsim(c.arguments, &out), c.status) << c.arguments << ": " << out;
  }
  EXPECT_EQ(TypeOf(GetReceiver(board(), kPartnerInput)), ReceiverType::kNone);
  EXPECT_EQ(GetReceiver(board(), kReceiverInput).jitter_ns, kDcf77JitterNs);  // errors changed nothing
}

}  // namespace
}  // namespace sim
