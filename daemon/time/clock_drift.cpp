/*
 * Turns offset measurements of the oscillator into a drift, a control voltage and the pacing of
 * the next measurement. ThresholdDriftExeeded and CalcDrift both form the same sum of start,
 * accumulated and current corrections: the first compares its absolute ns value with a per-source
 * limit, the second divides it by the elapsed seconds. CalcCtrlVoltage maps a drift to a voltage
 * bounded by the quartz configuration, and ConverterValue turns that voltage into the converter
 * word. NextMeasurementInterval lengthens the time between measurements, and UpdateAging averages
 * small drifts.
 */
#include "daemon/time/clock_drift.h"

#include <cmath>

#include "src/orblog/orb_log.h"

namespace {

constexpr uint8_t kSourceGps = 2;
constexpr uint8_t kSourceNtp = 3;
constexpr uint8_t kSourceExternal = 4;
// Limits in ns: 5 ms for NTP, and 40 ms for any source that is not NTP, GPS or external.
constexpr int64_t kNtpThresholdNs = 5000000;
constexpr int64_t kOtherThresholdNs = 40000000;
// Seconds: below 21600 s the interval grows by 10800 s, and from there it doubles up to 432000 s.
constexpr uint32_t kIntervalStepS = 10800;
constexpr uint32_t kIntervalStepUntilS = 21600;
constexpr uint32_t kIntervalMaxS = 432000;
constexpr double kAgingDriftLimit = 1e-7;
constexpr int64_t kAgingMinSpanS = 600;

}  // namespace

bool ThresholdDriftExeeded(const tstTimeS_NS& accumulated, const tstTimeS_NS& start,
                           const tstTimeS_NS& current, uint8_t source, uint32_t driftThreshold) {
  const int64_t sum = TotalNs(accumulated) + TotalNs(start) - TotalNs(current);
  const int64_t x = sum < 0 ? -sum : sum;
  if (source == kSourceNtp) return x > kNtpThresholdNs;
  if (source == kSourceGps || source == kSourceExternal) return x > int64_t{driftThreshold};
  return x > kOtherThresholdNs;
}

double CalcDrift(const tstTimeS_NS& start, const tstTimeS_NS& current, const tstTimeS_NS& accumulated,
                 int64_t now, int64_t startTime) {
  const int64_t ns = TotalNs(start) - TotalNs(current) + TotalNs(accumulated);
  // A zero span is replaced by 1 so the division stays defined; e.g. 500000 ns over 1000 s gives
  // 5e-7.
  const int64_t span = now == startTime ? 1 : now - startTime;
  return static_cast<double>(ns) / static_cast<double>(NS_PER_SECOND) / static_cast<double>(span);
}

float CalcCtrlVoltage(float oldVoltage, double drift, const tstQuartzConfig& quartz,
                      eVoltageResult* result) {
  // The voltage window is neutral +- range / 2. Example: old 1.6 V, drift 1e-7 and gain 1e-6 give
  // a wanted voltage of 1.5 V.
  const double gain = static_cast<double>(quartz.fAttenuationFactor) * quartz.fDriftPerVolt;
  const double low = static_cast<double>(quartz.fNeutralVoltage) - quartz.fVoltageRange / 2.0;
  const double high = static_cast<double>(quartz.fNeutralVoltage) + quartz.fVoltageRange / 2.0;
  const double wanted = gain != 0.0 ? oldVoltage - drift / gain : oldVoltage;
  if (wanted >= low && wanted <= high) {
    *result = eVoltageResult::Taken;
    return static_cast<float>(wanted);
  }
  if (oldVoltage >= low && oldVoltage <= high) {
    PrintLogMsg(LOG_TYPE_INFO, "CalcCtrlVoltage: keep old ctrl. voltage");
    *result = eVoltageResult::Kept;
    return oldVoltage;
  }
  PrintLogMsg(LOG_TYPE_INFO, "CalcCtrlVoltage: limit voltage");
  *result = eVoltageResult::Limited;
  return static_cast<float>(wanted < low ? low : high);
}

uint16_t ConverterValue(float voltage) {
  const double word = std::trunc(static_cast<double>(voltage) * 65536.0 / CTRL_FULL_SCALE_V);
  // The negated comparison also maps negative voltages and NaN to 0.
  if (!(word > 0.0)) return 0;
  return word >= 65535.0 ? 0xFFFF : static_cast<uint16_t>(word);
}

uint32_t NextMeasurementInterval(uint32_t interval, uint32_t measurementInterval, uint8_t source) {
  // Below the measurement interval it doubles, capped at that interval (600 with 3600 gives 1200);
  // the 64-bit product cannot overflow.
  if (interval < measurementInterval) {
    const uint64_t doubled = uint64_t{interval} * 2;
    return doubled < measurementInterval ? static_cast<uint32_t>(doubled) : measurementInterval;
  }
  // GPS stays at the measurement interval, while other sources keep growing: 3600 becomes 14400,
  // then 25200, then 50400, and so on until 432000.
  if (source == kSourceGps) return measurementInterval;
  if (interval < kIntervalStepUntilS) return interval + kIntervalStepS;
  if (interval >= kIntervalMaxS) return interval;
  const uint64_t doubled = uint64_t{interval} * 2;
  return doubled < kIntervalMaxS ? static_cast<uint32_t>(doubled) : kIntervalMaxS;
}

float UpdateAging(float aging, double drift, float previousDrift, int64_t measuredFor) {
  // Aging is left unchanged on a first measurement (previous drift 0), on a large drift, or on a
  // short run.
  if (previousDrift == 0.0f || std::fabs(drift) >= kAgingDriftLimit || measuredFor <= kAgingMinSpanS) {
    return aging;
  }
  // The new drift gets a 1% weight.
  return static_cast<float>((drift + 99.0 * aging) / 100.0);
}
