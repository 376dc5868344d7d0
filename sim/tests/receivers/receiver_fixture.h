// A device root whose DCF inputs are open to the tests, with a device clock
// placed at a fixed offset from true time, and instants named in UTC.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "sim/clock/clock_state.h"
#include "sim/clock/sim_clock.h"
#include "sim/receivers/receiver_input.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/tests/board/device_test_util.h"
#include "sim/world/world.h"

namespace sim {

class ReceiverTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    SetModules("orb_fpga\norb7710mod\n");
    MakeNode("/dev/orb_7710_2");
    MakeNode("/dev/orb_7710_3");
  }

  // The device clock set off the world's time (expected values follow it
  // through DeviceTimeAtTrue, whatever its oscillator does afterwards).
  void PlaceDeviceClock(int64_t offset_ns) { SimClock(board()).SetOffsetFromTrue(offset_ns); }

  // A receiver on input 2 switched on an hour before `utc_s`, without jitter.
  void Connect(ReceiverType type, int64_t utc_s, uint32_t seed = 1) {
    ReceiverSettings settings = DefaultReceiver(type, TrueAt(utc_s - 3600));
    settings.jitter_ns = 0;
    settings.seed = seed;
    ASSERT_EQ(SetReceiver(board(), kReceiverInput, settings), 0);
  }

  // The season record as P_Time writes it before a read.
  void WriteSeason(int32_t standard_s, int32_t shift_s) {
    uint8_t record[kSeasonRecordSize];
    for (int i = 0; i < 4; ++i) {
      record[i] = static_cast<uint8_t>(static_cast<uint32_t>(standard_s) >> (8 * i));
      record[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(shift_s) >> (8 * i));
    }
    ASSERT_EQ(Open("/dev/orb_7710_3")->Write(record, sizeof record), 8);
  }

  static int64_t TrueAt(int64_t utc_s, int64_t ns = 0) { return TrueOfUtc(utc_s * kNsPerSec) + ns; }
};

}  // namespace sim
