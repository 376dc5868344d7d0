// Drift measurement of the oscillator and its control voltage.
#pragma once

#include <cstdint>

#include "daemon/time/clock_time_ns.h"
#include "daemon/time/quartz_param.h"

// Full scale of the control voltage converter.
constexpr double CTRL_FULL_SCALE_V = 3.3;

// True when a measurement may end before its interval: x = |accumulated +
// start - current| ns exceeds 5000000 for NTP (source 3), driftThreshold
// for GPS and external sources (2, 4), 40000000 for any other source.
bool ThresholdDriftExeeded(const tstTimeS_NS& accumulated, const tstTimeS_NS& start,
                           const tstTimeS_NS& current, uint8_t source, uint32_t driftThreshold);

// Drift (s/s) = (start - current + accumulated) in seconds / (now -
// startTime), the divisor 1 when the times are equal.
double CalcDrift(const tstTimeS_NS& start, const tstTimeS_NS& current, const tstTimeS_NS& accumulated,
                 int64_t now, int64_t startTime);

enum class eVoltageResult { Taken, Kept, Limited };
// New control voltage = old - drift / (attenuation x drift per volt). Taken
// within neutral +- range / 2. Outside, the old voltage is kept
// ("CalcCtrlVoltage: keep old ctrl. voltage") when it lies in the range,
// else the new one is limited to the nearer end ("CalcCtrlVoltage: limit
// voltage"). Without a gain (attenuation x drift per volt = 0) the old
// voltage is kept.
float CalcCtrlVoltage(float oldVoltage, double drift, const tstQuartzConfig& quartz,
                      eVoltageResult* result);

// Converter word of a voltage: V x 65536 / 3.3, truncated, limited to
// 0..0xFFFF.
uint16_t ConverterValue(float voltage);

// The next measurement interval (see the discipline's drift step).
uint32_t NextMeasurementInterval(uint32_t interval, uint32_t measurementInterval, uint8_t source);

// Running average of small drifts: (drift + 99 x aging) / 100 when the
// previous drift is not 0, |drift| < 1e-7 and the measurement ran over 600 s;
// else aging unchanged.
float UpdateAging(float aging, double drift, float previousDrift, int64_t measuredFor);
