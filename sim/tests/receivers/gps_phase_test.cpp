// The GPS receiver on input 2: its telegram each second, the FPGA's phase
// count of its pulse and the ready bit.
#include <gtest/gtest.h>

#include "sim/board/fpga.h"
#include "sim/receivers/civil_time.h"
#include "sim/receivers/dcf_record.h"
#include "sim/receivers/second_marks.h"
#include "sim/tests/receivers/receiver_fixture.h"

namespace sim {
namespace {

constexpr int64_t kMs = 1000000;
const int64_t kNoon = UtcSecondsOf(2025, 7, 1, 12, 0, 0);

class GpsTest : public ReceiverTest {
 protected:
  SynchMeasurement Measure(int64_t true_ns, bool consume) {
    SynchMeasurement m;
    EXPECT_TRUE(SynchInputAt(board(), kReceiverInput, true_ns, consume, &m));
    return m;
  }
};

TEST_F(GpsTest, TelegramEverySecond) {
  PlaceDeviceClock(-3 * kMs);
  Connect(ReceiverType::kGps, kNoon);
  WriteSeason(3600, 3600);  // UTC from GPS: the season does not matter
  for (int64_t second = 0; second < 3; ++second) {
    uint8_t record[kDcfRecordSize];
    const int64_t read = TrueAt(kNoon + second, 300 * kMs);
    ASSERT_EQ(ReceiverRecordAt(board(), kReceiverInput, read, record), 32);
    DcfRecordFields fields = DecodeDcfRecord(record);
    EXPECT_EQ(fields.received_utc_s, kNoon + second);
    EXPECT_EQ(fields.last_good_s, kNoon + second);
    EXPECT_EQ(fields.system_ns, FloorDiv(DeviceTimeAtTrue(board(), TrueAt(kNoon + second)), 1000) * 1000);
    EXPECT_EQ(fields.satellites, kGpsSatellites);
    EXPECT_EQ(fields.leap, 0u);
    EXPECT_EQ(ReceiverRecordAt(board(), kReceiverInput, read + 600 * kMs, record), 0);
  }
}

TEST(PhaseCountTest, TicksFromTheDeviceSecondToThePulse) {
  const int64_t second = UtcSecondsOf(2025, 7, 1, 12, 0, 0) * kNsPerSec;  // a UTC second edge
  struct Case {
    const char* what;
    int64_t device_ahead_ns;  // device time when the pulse comes
    uint32_t count;
  } cases[] = {
      {"on time", 0, 0},
      {"1234 ns ahead", 1234, 49},
      {"1000 ns behind", -1000, 39999960},
      {"24 ns ahead: below one tick", 24, 0},
      {"0.25 s ahead", 250 * kMs, 10000000},
      {"0.25 s behind", -250 * kMs, 30000000},
      {"3 s and 25 ns ahead", 3 * 1000 * kMs + 25, 1},
      {"one tick short of a second", 999999975, 39999999},
  };
  for (const Case& c : cases) EXPECT_EQ(PhaseCount(second + c.device_ahead_ns), c.count) << c.what;
}

TEST_F(GpsTest, PhaseCountOfThePulseOnTheDeviceClock) {
  for (int64_t ahead : {int64_t{0}, int64_t{1234}, int64_t{-1000}, -250 * kMs}) {
    PlaceDeviceClock(ahead);
    Connect(ReceiverType::kGps, kNoon);
    SynchMeasurement m = Measure(TrueAt(kNoon, 300 * kMs), false);
    EXPECT_TRUE(m.ready) << ahead;
    // The pulse comes at the UTC second (no delay, no jitter here).
    EXPECT_EQ(m.count, PhaseCount(DeviceTimeAtTrue(board(), TrueAt(kNoon)))) << ahead;
  }
}

TEST_F(GpsTest, ReadyBitSetAtEachPulseClearedByTheCountRead) {
  Connect(ReceiverType::kGps, kNoon);
  ASSERT_EQ(ChangeReceiver(board(), kReceiverInput, [](ReceiverSettings& s) {
              s.outage_from_ns = TrueAt(kNoon + 3, 500 * kMs);
              s.outage_to_ns = TrueAt(kNoon + 6, 500 * kMs);
            }),
            0);
  EXPECT_TRUE(Measure(TrueAt(kNoon, 100 * kMs), false).ready);
  EXPECT_TRUE(Measure(TrueAt(kNoon, 200 * kMs), true).ready);  // the count is read
  EXPECT_FALSE(Measure(TrueAt(kNoon, 200 * kMs), false).ready);
  EXPECT_FALSE(Measure(TrueAt(kNoon, 999 * kMs), false).ready);
  EXPECT_TRUE(Measure(TrueAt(kNoon + 1), false).ready);  // the next pulse
  EXPECT_TRUE(Measure(TrueAt(kNoon + 3, 600 * kMs), true).ready);
  // No pulses in the outage: nothing new, the count of the last pulse stays.
  EXPECT_FALSE(Measure(TrueAt(kNoon + 5, 100 * kMs), false).ready);
  uint8_t record[kDcfRecordSize];
  ASSERT_EQ(ReceiverRecordAt(board(), kReceiverInput, TrueAt(kNoon + 5, 100 * kMs), record), 32);
  EXPECT_EQ(DecodeDcfRecord(record).received_utc_s, kNoon + 3);
  EXPECT_EQ(ReceiverRecordAt(board(), kReceiverInput, TrueAt(kNoon + 6, 100 * kMs), record), 0);
  EXPECT_TRUE(Measure(TrueAt(kNoon + 7, 100 * kMs), false).ready);
}

TEST_F(GpsTest, FpgaRegistersFollowTheReceivers) {
  PlaceDeviceClock(1000);
  ConfigureFpga(board(), FpgaVersionBlock{});
  // Pulses stopped by an outage from now on, so that the last one stays.
  ReceiverSettings settings = DefaultReceiver(ReceiverType::kGps, TrueNow() - 10 * kNsPerSec);
  settings.jitter_ns = 0;
  settings.outage_from_ns = TrueNow() - 3 * kNsPerSec;
  settings.outage_to_ns = TrueNow() + 3600 * kNsPerSec;
  ASSERT_EQ(SetReceiver(board(), kReceiverInput, settings), 0);

  SetModules("orb_fpga\norb7710mod\n");
  std::unique_ptr<Device> bus = Open("/dev/i2c-0");
  ASSERT_TRUE(bus != nullptr);
  std::vector<uint8_t> out;
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 1}, 1, &out), 2);
  EXPECT_EQ(out[0] & 0x03, 0x02);  // input 2 ready, the partner's input off
  const int64_t last_pulse = EdgeInstant(EdgeAt(settings.outage_from_ns - 1));
  const uint32_t count = PhaseCount(DeviceTimeAtTrue(board(), last_pulse));
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 12}, 4, &out), 2);
  EXPECT_EQ(out, std::vector<uint8_t>({static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                       static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)}));
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 1}, 1, &out), 2);
  EXPECT_EQ(out[0] & 0x03, 0);
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 8}, 4, &out), 2);
  EXPECT_EQ(out, std::vector<uint8_t>({0, 0, 0, 0}));
  EXPECT_EQ(ReadFpga(board()).registers[kFpgaSynchIn2Register], static_cast<uint8_t>(count));

  // Counts set by hand take the input over from its receiver.
  const uint8_t by_hand[4] = {7, 0, 0, 0};
  ASSERT_EQ(SetFpgaRegisters(board(), kFpgaSynchIn2Register, by_hand, 4), 0);
  EXPECT_EQ(TypeOf(GetReceiver(board(), kReceiverInput)), ReceiverType::kManual);
  ASSERT_EQ(I2cRead(*bus, kFpgaAddress, {0, 12}, 4, &out), 2);
  EXPECT_EQ(out, std::vector<uint8_t>({7, 0, 0, 0}));
}

}  // namespace
}  // namespace sim
