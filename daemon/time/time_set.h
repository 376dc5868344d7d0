// The ways the time thread sets the time outside the per-second samples:
// the settings it loads, a step by hand, and a first time from the partner,
// the receiver or an NTP server. A step moves the whole seconds through the
// time device; the rest goes to P_Clock as a full sample.
#pragma once

#include <cstdint>

#include "daemon/time/time_dcf_input.h"
#include "daemon/time/time_state.h"

// The source codes of the samples.
constexpr uint8_t SOURCE_RTC = 0;
constexpr uint8_t SOURCE_DCF77 = 1;
constexpr uint8_t SOURCE_GPS = 2;
constexpr uint8_t SOURCE_NTP = 3;
constexpr uint8_t SOURCE_EXTERNAL = 4;
constexpr uint8_t SOURCE_PARTNER = 9;
constexpr uint8_t SOURCE_HAND = 10;
// The FPGA control of an external source, and of any other.
constexpr uint8_t FPGA_CONTROL_EXTERNAL = 16;
// Stratum of a sample from a receiver of its own (a reference clock).
constexpr uint8_t STRATUM_REFERENCE = 0;

// Time, NTP, redundancy and quartz settings ("P_Time: No core config file"
// without the quartz file), the leap settings for the outputs, and the FPGA
// control for the source type.
void LoadTimeSettings(tstTimeState& state);

// "TOSource" in seconds.
int SourceTimeoutSeconds(const tstTimeConfig& time);

// System time in seconds.
int64_t SystemSeconds();

// Steps the whole seconds of the offset (nearest second) and posts the rest
// as a full sample; false when the step failed (nothing is posted).
bool StepAndPost(int64_t offsetNs, uint8_t stratum, uint8_t source, uint8_t type);

// The time set by hand (stManualTimeDiff, taken from lConfigChanged by the
// caller): alarm 18 cleared, the step, a full sample of source 10 with
// stratum 0, the NTP query counter 30, state 9.
void ApplyManualTime(tstTimeState& state);

// A first time from a DCF input: with a full record, its telegram time
// published, received minus source offset minus system time stepped and
// posted with the source code. False without a record.
bool FirstTimeFromInput(tstTimeState& state, eDCFInput input, uint8_t source);

// A first time from the next configured NTP server in turn. False when no
// sample came.
bool FirstTimeFromNTP(tstTimeState& state);
