// The sending side of the NTP daemon's shared-memory reference clock
// (ntpsec's "refclock shm"): a System V segment with key 0x4e545030 + unit,
// written in mode 1 (the reader takes a sample only when the count is the
// same before and after its read and the valid flag is set).
//
// The layout is that of the 64-bit NTP daemon the simulated board runs, so
// it is spelled out with fixed widths (the same on a 32-bit build).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

struct ShmTimeRecord {
  int32_t mode;
  int32_t count;
  int64_t clock_sec;
  int32_t clock_usec;
  int32_t pad0;
  int64_t receive_sec;
  int32_t receive_usec;
  int32_t leap;
  int32_t precision;
  int32_t nsamples;
  int32_t valid;
  uint32_t clock_nsec;
  uint32_t receive_nsec;
  int32_t dummy[8];
  int32_t pad1;  // the 64-bit daemon's tail padding
};
static_assert(sizeof(ShmTimeRecord) == 96, "the NTP daemon's shared-memory record");
static_assert(offsetof(ShmTimeRecord, receive_sec) == 24, "64-bit layout");
static_assert(offsetof(ShmTimeRecord, valid) == 48, "64-bit layout");

constexpr int32_t kShmKeyBase = 0x4e545030;  // "NTP0"

class ShmRefclock {
 public:
  ShmRefclock() = default;
  ~ShmRefclock();
  ShmRefclock(const ShmRefclock&) = delete;
  ShmRefclock& operator=(const ShmRefclock&) = delete;

  // Attaches the segment of a unit (made when missing); false on failure.
  bool Attach(int unit);
  // One sample: the reference's time and the local receive time (both ns
  // since the epoch), the leap field and the precision (log2 seconds).
  void Post(int64_t clock_ns, int64_t receive_ns, int leap, int precision);

 private:
  volatile ShmTimeRecord* shm_ = nullptr;
};

}  // namespace sim
