// The shared-memory reference clock, sending side.
#include "sim/ntp/shm_refclock.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>

#include "sim/clock/clock_state.h"

namespace sim {
ShmRefclock::~ShmRefclock() {
  if (shm_ != nullptr) ::shmdt(const_cast<ShmTimeRecord*>(shm_));
}

bool ShmRefclock::Attach(int unit) {
  int id = ::shmget(static_cast<key_t>(kShmKeyBase + unit), sizeof(ShmTimeRecord), IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = ::shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) return false;
  shm_ = static_cast<volatile ShmTimeRecord*>(address);
  return true;
}

// The fences order the stores for ntpsec, another process reading the
// segment; ThreadSanitizer, which sees only this process, cannot model them
// and warns, which is of no concern here.
#if defined(__SANITIZE_THREAD__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
void ShmRefclock::Post(int64_t clock_ns, int64_t receive_ns, int leap, int precision) {
  if (shm_ == nullptr) return;
  int64_t clock_sec = FloorDiv(clock_ns, kNsPerSec);
  int64_t receive_sec = FloorDiv(receive_ns, kNsPerSec);
  uint32_t clock_sub = static_cast<uint32_t>(clock_ns - clock_sec * kNsPerSec);
  uint32_t receive_sub = static_cast<uint32_t>(receive_ns - receive_sec * kNsPerSec);
  shm_->valid = 0;
  shm_->mode = 1;
  shm_->count = shm_->count + 1;  // odd while the fields change
  std::atomic_thread_fence(std::memory_order_seq_cst);
  shm_->clock_sec = clock_sec;
  shm_->clock_usec = static_cast<int32_t>(clock_sub / 1000);
  shm_->clock_nsec = clock_sub;
  shm_->receive_sec = receive_sec;
  shm_->receive_usec = static_cast<int32_t>(receive_sub / 1000);
  shm_->receive_nsec = receive_sub;
  shm_->leap = leap;
  shm_->precision = precision;
  shm_->nsamples = 3;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  shm_->count = shm_->count + 1;
  shm_->valid = 1;
}
#if defined(__SANITIZE_THREAD__)
#pragma GCC diagnostic pop
#endif

}  // namespace sim
