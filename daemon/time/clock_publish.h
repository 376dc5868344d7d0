// What the clock discipline publishes in the OFS_TINFO_ slots, and the
// output of the oscillator's control voltage.
#pragma once

#include <cstdint>

#include "daemon/time/clock_time_ns.h"

// Start values: last drift 25000, correction 1e8 s / 0x7fffffff µs, the
// rest 0.
void PublishClockStart();
// The current correction as float seconds and in µs.
void PublishCorrection(const tstTimeS_NS& correction);
void PublishJitter(int32_t jitterNs);
void PublishLastInfo(int64_t now);
// Drift x 10^10 and the time of the voltage correction.
void PublishDrift(double drift, int64_t now);
// OFS_TINFO_SQUALI = the quality, at most 100.
void SetSourceQuality(uint8_t quality);
// Converter word to the oscillator (AdjustOsc), OFS_TINFO_CORR_V in mV.
// Returns the converter word.
uint16_t OutputCtrlVoltage(float voltage);
