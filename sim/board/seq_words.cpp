#include "sim/board/seq_words.h"

#include <sched.h>

namespace sim {

namespace {
// A writer changes a few dozen words; a reader that still sees a change in
// progress after this many tries is looking at a writer that died.
constexpr int kReadAttempts = 100000;
}  // namespace

bool SeqTryRead(const std::atomic<uint32_t>& sequence, const std::atomic<uint32_t>* words,
                size_t n, uint32_t* out) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    uint32_t before = sequence.load(std::memory_order_acquire);
    if ((before & 1u) != 0) {
      sched_yield();
      continue;
    }
    for (size_t i = 0; i < n; ++i) out[i] = words[i].load(std::memory_order_acquire);
    if (sequence.load(std::memory_order_relaxed) == before) return true;
  }
  return false;
}

void SeqWrite(std::atomic<uint32_t>& sequence, std::atomic<uint32_t>* words, size_t n,
              const uint32_t* in) {
  uint32_t value = sequence.load(std::memory_order_relaxed);
  if ((value & 1u) != 0) ++value;  // left odd by a writer that died
  sequence.store(value + 1, std::memory_order_relaxed);
  for (size_t i = 0; i < n; ++i) words[i].store(in[i], std::memory_order_release);
  sequence.store(value + 2, std::memory_order_release);
}

void SeqRepair(std::atomic<uint32_t>& sequence) {
  uint32_t value = sequence.load(std::memory_order_relaxed);
  if ((value & 1u) != 0) sequence.store(value + 1, std::memory_order_release);
}

void SeqLockedRead(const std::atomic<uint32_t>* words, size_t n, uint32_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = words[i].load(std::memory_order_relaxed);
}

}  // namespace sim
