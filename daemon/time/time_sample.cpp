/*
 * Defines the single process-wide mailbox. ClearTimeSample resets it with relaxed stores only,
 * while PostTimeSample ends with a release store of the type, which the reader's acquire load
 * pairs with.
 */
#include "daemon/time/time_sample.h"

tstTimeSample stTimeSample;

void ClearTimeSample(uint8_t stratum) {
  stTimeSample.bySampleType.store(SAMPLE_TYPE_NONE, std::memory_order_relaxed);
  stTimeSample.lOffsetS.store(0, std::memory_order_relaxed);
  stTimeSample.lOffsetNs.store(0, std::memory_order_relaxed);
  stTimeSample.bySource.store(0, std::memory_order_relaxed);
  // Only the stratum takes the caller's value; source 0 is the RTC's code.
  stTimeSample.byStratum.store(stratum, std::memory_order_relaxed);
}

void PostTimeSample(int32_t offsetS, int32_t offsetNs, uint8_t stratum, uint8_t source, uint8_t type) {
  stTimeSample.lOffsetS.store(offsetS, std::memory_order_relaxed);
  stTimeSample.lOffsetNs.store(offsetNs, std::memory_order_relaxed);
  stTimeSample.byStratum.store(stratum, std::memory_order_relaxed);
  stTimeSample.bySource.store(source, std::memory_order_relaxed);
  stTimeSample.bySampleType.store(type, std::memory_order_release);
}
