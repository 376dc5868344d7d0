// The shared state of the device clock and its arithmetic.
#include "sim/clock/clock_state.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace sim {

// The file's layout: 64-bit values as two 32-bit words, since the words
// are read lock-free from several processes and a 32-bit board has no
// lock-free 64-bit loads on all cores.
//
// A seqlock without fences: a writer makes the sequence odd, then stores
// every word with release, so that a reader whose acquire load sees one new
// word also sees the odd sequence when it checks the sequence again; the
// writer's last store (sequence even again) releases all words at once.
struct ClockState::Mapped {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> sequence;  // odd while a writer changes the words
  std::atomic<uint32_t> words[8];
};

namespace {

constexpr uint32_t kMagic = 0x4b434c31;  // "KCL1"
static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared words must be lock-free");

void Store64(std::atomic<uint32_t>* words, int64_t value) {
  uint64_t bits = static_cast<uint64_t>(value);
  words[0].store(static_cast<uint32_t>(bits), std::memory_order_release);
  words[1].store(static_cast<uint32_t>(bits >> 32), std::memory_order_release);
}

int64_t Load64(const std::atomic<uint32_t>* words) {
  uint64_t low = words[0].load(std::memory_order_acquire);
  uint64_t high = words[1].load(std::memory_order_acquire);
  return static_cast<int64_t>((high << 32) | low);
}

void StoreParams(std::atomic<uint32_t>* words, const ClockParams& params) {
  Store64(words + 0, params.ref_dev_ns);
  Store64(words + 2, params.ref_true_ns);
  Store64(words + 4, params.freq_ppb);
  Store64(words + 6, params.slew_ns);
}

ClockParams LoadParams(const std::atomic<uint32_t>* words) {
  ClockParams params;
  params.ref_dev_ns = Load64(words + 0);
  params.ref_true_ns = Load64(words + 2);
  params.freq_ppb = Load64(words + 4);
  params.slew_ns = Load64(words + 6);
  return params;
}

ClockParams FreshClock() {
  ClockParams params;
  params.ref_true_ns = TrueNow();
  params.ref_dev_ns = params.ref_true_ns;
  return params;
}

// Seqlock read; false when a writer stays in the middle of a change.
bool TryLoad(const ClockState::Mapped* mapped, ClockParams* params) {
  for (int attempt = 0; attempt < 100000; ++attempt) {
    uint32_t before = mapped->sequence.load(std::memory_order_acquire);
    if ((before & 1u) != 0) {
      sched_yield();
      continue;
    }
    ClockParams read = LoadParams(mapped->words);
    if (mapped->sequence.load(std::memory_order_relaxed) == before) {
      *params = read;
      return true;
    }
  }
  return false;
}
}  // namespace

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t SlewAppliedAt(const ClockParams& params, int64_t true_ns) {
  int64_t elapsed = true_ns - params.ref_true_ns;
  if (elapsed <= 0 || params.slew_ns == 0) return 0;
  int64_t budget = elapsed / (1000000 / kSlewPpm);
  int64_t magnitude = params.slew_ns < 0 ? -params.slew_ns : params.slew_ns;
  if (budget > magnitude) budget = magnitude;
  return params.slew_ns < 0 ? -budget : budget;
}

int64_t DeviceTimeAt(const ClockParams& params, int64_t true_ns) {
  int64_t elapsed = true_ns - params.ref_true_ns;
  // elapsed * ppb / 1e9 without overflow for spans of years
  int64_t secs = elapsed / kNsPerSec;
  int64_t rest = elapsed % kNsPerSec;
  int64_t drift = secs * params.freq_ppb + rest * params.freq_ppb / kNsPerSec;
  return params.ref_dev_ns + elapsed + drift + SlewAppliedAt(params, true_ns);
}

ClockParams Rebase(const ClockParams& params, int64_t true_ns) {
  ClockParams moved = params;
  moved.ref_dev_ns = DeviceTimeAt(params, true_ns);
  moved.slew_ns = params.slew_ns - SlewAppliedAt(params, true_ns);
  moved.ref_true_ns = true_ns;
  return moved;
}

int64_t TrueSpanOf(const ClockParams& params, int64_t device_ns) {
  if (device_ns <= 0) return 0;
  double rate = 1.0 + static_cast<double>(params.freq_ppb) / 1e9;
  if (rate <= 0.0) return device_ns;
  return static_cast<int64_t>(static_cast<double>(device_ns) / rate);
}

int64_t TrueNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSec + ts.tv_nsec;
}

void SleepTrue(int64_t true_ns) {
  if (true_ns <= 0) return;
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  int64_t end = static_cast<int64_t>(until.tv_sec) * kNsPerSec + until.tv_nsec + true_ns;
  until.tv_sec = static_cast<time_t>(end / kNsPerSec);
  until.tv_nsec = static_cast<long>(end % kNsPerSec);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

bool ReadClockFile(const std::string& path, ClockParams* params) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = false;
  if (::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= sizeof(ClockState::Mapped)) {
    void* map = ::mmap(nullptr, sizeof(ClockState::Mapped), PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const auto* mapped = static_cast<const ClockState::Mapped*>(map);
      ok = mapped->magic.load(std::memory_order_acquire) == kMagic && TryLoad(mapped, params);
      ::munmap(map, sizeof(ClockState::Mapped));
    }
  }
  ::close(fd);
  return ok;
}

ClockState::ClockState(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  void* map = MAP_FAILED;
  if (fd_ >= 0) {
    Lock();
    struct stat st;
    if (::fstat(fd_, &st) == 0 && (static_cast<size_t>(st.st_size) >= sizeof(Mapped) ||
                                   ::ftruncate(fd_, sizeof(Mapped)) == 0)) {
      map = ::mmap(nullptr, sizeof(Mapped), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    }
    if (map == MAP_FAILED) {
      Unlock();
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (map == MAP_FAILED) {
    // No usable file: a clock of this object alone.
    map = ::mmap(nullptr, sizeof(Mapped), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                 -1, 0);
  }
  mapped_ = static_cast<Mapped*>(map);
  if (mapped_->magic.load(std::memory_order_acquire) != kMagic) {
    mapped_->sequence.store(0, std::memory_order_relaxed);
    StoreParams(mapped_->words, FreshClock());
    mapped_->magic.store(kMagic, std::memory_order_release);
  }
  if (fd_ >= 0) Unlock();
}

ClockState::~ClockState() {
  ::munmap(mapped_, sizeof(Mapped));
  if (fd_ >= 0) ::close(fd_);
}

void ClockState::Lock() {
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

void ClockState::Unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

ClockParams ClockState::Load() const {
  ClockParams params;
  if (TryLoad(mapped_, &params)) return params;
  // A writer died in the middle of a change: wait for the lock and read
  // what it left.
  auto* self = const_cast<ClockState*>(this);
  std::lock_guard<std::mutex> guard(self->mutex_);
  self->Lock();
  uint32_t sequence = mapped_->sequence.load(std::memory_order_relaxed);
  if ((sequence & 1u) != 0) mapped_->sequence.store(sequence + 1, std::memory_order_release);
  params = LoadParams(mapped_->words);
  self->Unlock();
  return params;
}

void ClockState::Update(const std::function<void(ClockParams&)>& change) {
  std::lock_guard<std::mutex> guard(mutex_);
  Lock();
  ClockParams params = LoadParams(mapped_->words);
  change(params);
  uint32_t sequence = mapped_->sequence.load(std::memory_order_relaxed);
  if ((sequence & 1u) != 0) ++sequence;  // left odd by a writer that died
  mapped_->sequence.store(sequence + 1, std::memory_order_relaxed);
  StoreParams(mapped_->words, params);
  mapped_->sequence.store(sequence + 2, std::memory_order_release);
  Unlock();
}

}  // namespace sim
