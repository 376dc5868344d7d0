// The NTP sample ntpdate leaves for the device after its step: the time
// thread reads the first NTP time from "/dev/orb_7710_1" once ntpdate has
// set the clock, before the device's NTP daemon runs.
#pragma once

#include <cstdint>
#include <string>

#include "sim/board/driver_devices.h"

namespace sim {

// The sample record (peer_sample.h) of a server that ntpdig measured
// ("ntpdig -j" output) and ntpdate stepped to: no offset left, the server's
// stratum, one answer in the reach register. False when the output names
// no stratum.
bool MakeStepSample(const std::string& ntpdig_json, uint8_t (&record)[kNtpSampleSize]);

}  // namespace sim
