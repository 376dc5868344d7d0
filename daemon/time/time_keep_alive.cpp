/*
 * The constructor starts a helper thread that zeroes the counter every 100 ms until limitMs is
 * used up or the guard ends. The destructor sets the stop flag and joins the thread, so it can
 * wait up to one 100 ms sleep.
 */
#include "daemon/time/time_keep_alive.h"

#include "platform/clock.h"

namespace {

constexpr int64_t kSliceMs = 100;

}  // namespace

KeepAliveDuring::KeepAliveDuring(std::atomic<int>* counter, int64_t limitMs) {
  if (counter == nullptr) return;
  thread_ = std::thread([this, counter, limitMs] {
    // With limitMs 250 the counter is cleared at 0, 100 and 200 ms, three times in all.
    for (int64_t waited = 0; waited < limitMs && !bDone_.load(std::memory_order_relaxed); waited += kSliceMs) {
      counter->store(0, std::memory_order_relaxed);
      plat::SleepMs(kSliceMs);
    }
  });
}

KeepAliveDuring::~KeepAliveDuring() {
  bDone_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}
