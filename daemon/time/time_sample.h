// The sample mailbox between the time thread P_Time (writer) and the clock
// discipline thread P_Clock (reader), process-local and without a lock: the
// writer fills the values first and the sample type last; the reader takes
// the values after seeing a non-zero sample type and sets the type back to 0.
#pragma once

#include <atomic>
#include <cstdint>

// Sample types.
constexpr uint8_t SAMPLE_TYPE_NONE = 0;        // empty (consumed)
constexpr uint8_t SAMPLE_TYPE_PHASE = 1;       // phase only: ns valid, no seconds
constexpr uint8_t SAMPLE_TYPE_FULL = 2;        // full sample
constexpr uint8_t SAMPLE_TYPE_NTP = 3;         // NTP sample
constexpr uint8_t SAMPLE_TYPE_NTP_BACKUP = 4;  // NTP sample in backup or slave use

// The stratum of a source that gives no usable time.
constexpr uint8_t STRATUM_UNSYNCHRONISED = 16;

struct tstTimeSample {
  std::atomic<int32_t> lOffsetS{0};      // whole seconds still to correct
  std::atomic<int32_t> lOffsetNs{0};     // sub-second offset, source minus system time
  std::atomic<uint8_t> byStratum{0};     // stratum of the sample's source
  std::atomic<uint8_t> bySource{0};      // source code (0 RTC ... 10 set by hand)
  std::atomic<uint8_t> bySampleType{0};  // SAMPLE_TYPE_..., written last
};

extern tstTimeSample stTimeSample;

// Empties the mailbox: values and sample type 0, the given source stratum.
void ClearTimeSample(uint8_t stratum);

// Posts a sample: the values first, then the sample type with release order,
// so a reader that sees the type (acquire) sees the values of this sample.
void PostTimeSample(int32_t offsetS, int32_t offsetNs, uint8_t stratum, uint8_t source, uint8_t type);
