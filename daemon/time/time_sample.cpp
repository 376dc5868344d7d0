#include "daemon/time/time_sample.h"

tstTimeSample stTimeSample;

void ClearTimeSample(uint8_t stratum) {
  stTimeSample.bySampleType.store(SAMPLE_TYPE_NONE, std::memory_order_relaxed);
  stTimeSample.lOffsetS.store(0, std::memory_order_relaxed);
  stTimeSample.lOffsetNs.store(0, std::memory_order_relaxed);
  stTimeSample.bySource.store(0, std::memory_order_relaxed);
  stTimeSample.byStratum.store(stratum, std::memory_order_relaxed);
}
