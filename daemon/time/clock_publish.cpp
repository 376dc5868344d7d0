/*
 * Publishes the clock discipline's values into the OFS_TINFO_ slots of the shared configuration
 * data and drives the oscillator's control voltage. Each write is skipped while poConfigData is
 * null, and long values are clamped to the int32 range first. PublishClockStart sets the start
 * values, and the other functions are called from the loop's steps as values change.
 */
#include "daemon/time/clock_publish.h"

#include <algorithm>
#include <limits>

#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/time/clock_drift.h"
#include "daemon/time/clock_filter.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"

namespace {

constexpr int32_t kStartDrift = 25000;
constexpr float kStartOffsetS = 1e8f;
constexpr int32_t kStartOffsetUs = 0x7fffffff;

void SetLong(int32_t offset, int64_t value) {
  if (poConfigData == nullptr) return;
  // E.g. 3000000000 is written as 2147483647.
  const int64_t limited = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max());
  poConfigData->SetConfigLong(offset, static_cast<int32_t>(limited));
}
void SetFloat(int32_t offset, float value) {
  if (poConfigData != nullptr) poConfigData->SetConfigFloat(offset, value);
}

}  // namespace

void PublishClockStart() {
  SetLong(OFS_TINFO_LASTDRIFT, kStartDrift);
  SetLong(OFS_TINFO_LASTQCORR, 0);
  SetLong(OFS_TINFO_CORR_V, 0);
  SetFloat(OFS_TINFO_SOFFSET, kStartOffsetS);
  SetLong(OFS_TINFO_SOFFSET_US, kStartOffsetUs);
  SetLong(OFS_TINFO_LASTINFO, 0);
  SetLong(OFS_TINFO_JITTER, 0);
  SetSourceQuality(0);
}

void PublishCorrection(const tstTimeS_NS& correction) {
  const int64_t ns = TotalNs(correction);
  // The correction in seconds; e.g. 1500000 ns gives 0.0015.
  SetFloat(OFS_TINFO_SOFFSET, static_cast<float>(static_cast<double>(ns) / NS_PER_SECOND));
  SetLong(OFS_TINFO_SOFFSET_US, ns / 1000);
}

void PublishJitter(int32_t jitterNs) { SetLong(OFS_TINFO_JITTER, jitterNs); }

void PublishLastInfo(int64_t now) { SetLong(OFS_TINFO_LASTINFO, now); }

void PublishDrift(double drift, int64_t now) {
  // Drift x 10^10, clamped; e.g. 2.5e-6 gives 25000, the start value.
  SetLong(OFS_TINFO_LASTDRIFT, static_cast<int64_t>(std::clamp(drift * 1e10, -2147483648.0, 2147483647.0)));
  SetLong(OFS_TINFO_LASTQCORR, now);
}

void SetSourceQuality(uint8_t quality) {
  if (poConfigData != nullptr) {
    // The published quality never exceeds QUALITY_PUBLISHED_MAX.
    poConfigData->SetConfigByte(OFS_TINFO_SQUALI, std::min(quality, QUALITY_PUBLISHED_MAX));
  }
}

uint16_t OutputCtrlVoltage(float voltage) {
  const uint16_t word = ConverterValue(voltage);
  AdjustOsc(word);
  // Volts to mV, truncated toward zero; e.g. 1.2345 V gives 1234.
  SetLong(OFS_TINFO_CORR_V, static_cast<int64_t>(static_cast<double>(voltage) * 1000.0));
  return word;
}
