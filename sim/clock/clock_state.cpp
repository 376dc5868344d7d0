// The shared state of the device clock and its arithmetic.
#include "sim/clock/clock_state.h"

#include <time.h>

#include <cerrno>

#include "sim/board/seq_words.h"

namespace sim {

// The file's layout: 64-bit values as two 32-bit words each, since the words
// are read lock-free from several processes (seq_words.h) and a 32-bit board
// has no lock-free 64-bit loads on all cores.
struct ClockState::Mapped {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> sequence;  // odd while a writer changes the words
  std::atomic<uint32_t> words[8];
};

namespace {

constexpr uint32_t kMagic = 0x4b434c31;  // "KCL1"
constexpr size_t kWords = 8;
constexpr size_t kWriterSlot = 0;

void Put64(uint32_t* words, int64_t value) {
  uint64_t bits = static_cast<uint64_t>(value);
  words[0] = static_cast<uint32_t>(bits);
  words[1] = static_cast<uint32_t>(bits >> 32);
}

int64_t Get64(const uint32_t* words) {
  return static_cast<int64_t>(static_cast<uint64_t>(words[1]) << 32 | words[0]);
}

void Pack(const ClockParams& params, uint32_t* words) {
  Put64(words + 0, params.ref_dev_ns);
  Put64(words + 2, params.ref_true_ns);
  Put64(words + 4, params.freq_ppb);
  Put64(words + 6, params.slew_ns);
}

ClockParams Unpack(const uint32_t* words) {
  ClockParams params;
  params.ref_dev_ns = Get64(words + 0);
  params.ref_true_ns = Get64(words + 2);
  params.freq_ppb = Get64(words + 4);
  params.slew_ns = Get64(words + 6);
  return params;
}

void Store(ClockState::Mapped* mapped, const ClockParams& params) {
  uint32_t words[kWords];
  Pack(params, words);
  SeqWrite(mapped->sequence, mapped->words, kWords, words);
}

ClockParams FreshClock() {
  ClockParams params;
  params.ref_true_ns = TrueNow();
  params.ref_dev_ns = params.ref_true_ns;
  return params;
}

// Reads the parameters; a change a dead writer left open is ended under the
// writers' lock first.
ClockParams LoadFrom(ClockState::Mapped* mapped, SharedMapping& mapping) {
  uint32_t words[kWords];
  if (!SeqTryRead(mapped->sequence, mapped->words, kWords, words)) {
    SlotLock lock(mapping, kWriterSlot);
    SeqRepair(mapped->sequence);
    SeqLockedRead(mapped->words, kWords, words);
  }
  return Unpack(words);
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
  std::unique_ptr<SharedMapping> mapping =
      SharedMapping::Open(path, sizeof(ClockState::Mapped), 1, false);
  if (!mapping) return false;
  auto* mapped = static_cast<ClockState::Mapped*>(mapping->data());
  if (mapped->magic.load(std::memory_order_acquire) != kMagic) return false;
  *params = LoadFrom(mapped, *mapping);
  return true;
}

ClockState::ClockState(const std::string& path)
    : mapping_(SharedMapping::Open(path, sizeof(Mapped), 1, true)) {
  // No usable file: a clock of this object alone.
  if (!mapping_) mapping_ = SharedMapping::Private(sizeof(Mapped), 1);
  mapped_ = static_cast<Mapped*>(mapping_->data());
  if (mapped_->magic.load(std::memory_order_acquire) != kMagic) {
    SlotLock lock(*mapping_, kWriterSlot);
    if (mapped_->magic.load(std::memory_order_relaxed) != kMagic) {
      Store(mapped_, FreshClock());
      mapped_->magic.store(kMagic, std::memory_order_release);
    }
  }
}

ClockState::~ClockState() = default;

ClockParams ClockState::Load() const { return LoadFrom(mapped_, *mapping_); }

void ClockState::Update(const std::function<void(ClockParams&)>& change) {
  SlotLock lock(*mapping_, kWriterSlot);
  uint32_t words[kWords];
  SeqLockedRead(mapped_->words, kWords, words);
  ClockParams params = Unpack(words);
  change(params);
  Store(mapped_, params);
}

}  // namespace sim
