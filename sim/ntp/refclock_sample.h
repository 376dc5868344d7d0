// What the device's reference-clock record (NTP_STATE_DEVICE: stratum,
// leap indicator, reference id) means for the NTP daemon's reference clock:
// the stratum it is configured with and the leap field of each sample.
#pragma once

#include <cstdint>

#include "sim/board/driver_devices.h"

namespace sim {

// Leap field of a shared-memory sample, as NTP encodes the leap indicator.
constexpr int kLeapNone = 0;
constexpr int kLeapAddSecond = 1;
constexpr int kLeapDelSecond = 2;
constexpr int kLeapNotInSync = 3;

// Highest stratum a configured reference clock can have.
constexpr int kMaxRefclockStratum = 15;
// The device's stratum when it has no usable time.
constexpr int kUnsyncStratum = 16;

struct RefclockView {
  int stratum = 0;  // for the configuration, 0..15
  int leap = kLeapNone;
};

RefclockView ViewOf(const uint8_t (&record)[kRefclockRecordSize]);

}  // namespace sim
