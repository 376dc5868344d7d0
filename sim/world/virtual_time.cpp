/*
 * Runs the simulator's threads one at a time against a shared virtual clock, the single active
 * VirtualTime being published in g_active. Join and Sleep both put the caller into waiting_, keyed
 * by wake-up instant, order number and arrival count, and block on the caller's own condition
 * variable until RunNextLocked marks it running. Sleep and Leave give up the turn by clearing
 * someone_runs_ and handing it to the smallest key, with now_ moving to that key's wake-up.
 * Nothing runs until expected_ threads have joined. Without an active VirtualTime, VirtualNow and
 * VirtualSleep return false.
 */
#include "sim/world/virtual_time.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

// Set by the constructor and cleared by the destructor; VirtualThread, VirtualNow and VirtualSleep
// read it.
std::atomic<VirtualTime*> g_active{nullptr};

// The taking part of this thread.
struct ThreadPart {
  VirtualTime* time = nullptr;
  int order = 0;
};
// Lets VirtualSleep stop threads that never joined and reuse their tie-break order.
thread_local ThreadPart t_part;

[[noreturn]] void Refuse(const char* what) {
  std::fprintf(stderr, "virtual time: %s\n", what);
  std::abort();
}

}  // namespace

VirtualTime::VirtualTime(int64_t start_true_ns, int threads) : now_(start_true_ns), expected_(threads) {
  VirtualTime* none = nullptr;
  // Exchanging from null makes a second live VirtualTime abort instead of replacing the first.
  if (!g_active.compare_exchange_strong(none, this, std::memory_order_acq_rel)) {
    Refuse("a virtual time is already active");
  }
}

VirtualTime::~VirtualTime() { g_active.store(nullptr, std::memory_order_release); }

int64_t VirtualTime::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void VirtualTime::Join(Waiter* waiter, int order) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++registered_;
  // Waits at the present instant like a sleep of 0 until its turn.
  waiting_.emplace(Key(now_, order, arrivals_++), waiter);
  // started_ is never cleared, so threads joining later do not wait for the count again.
  if (!started_ && registered_ >= expected_) started_ = true;
  // While someone runs, this waiter is picked later, when the running thread sleeps or leaves.
  if (started_ && !someone_runs_) RunNextLocked();
  waiter->wake.wait(lock, [waiter] { return waiter->running; });
}

void VirtualTime::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  --registered_;
  someone_runs_ = false;
  RunNextLocked();
}

void VirtualTime::Sleep(Waiter* waiter, int order, int64_t true_ns) {
  std::unique_lock<std::mutex> lock(mutex_);
  waiter->running = false;
  waiting_.emplace(Key(now_ + true_ns, order, arrivals_++), waiter);
  someone_runs_ = false;
  RunNextLocked();
  waiter->wake.wait(lock, [waiter] { return waiter->running; });
}

void VirtualTime::RunNextLocked() {
  if (waiting_.empty() || someone_runs_) return;
  auto next = waiting_.begin();
  int64_t wake = std::get<0>(next->first);
  // now_ never moves back: a Join queued at now_ leaves it as it is, while a sleep to 250 with
  // now_ at 100 sets it to 250.
  if (wake > now_) now_ = wake;
  Waiter* waiter = next->second;
  waiting_.erase(next);
  someone_runs_ = true;
  waiter->running = true;
  waiter->wake.notify_one();
}

VirtualThread::VirtualThread(int order) : time_(g_active.load(std::memory_order_acquire)) {
  if (time_ == nullptr) return;
  if (t_part.time != nullptr) Refuse("a thread takes part twice");
  t_part.time = time_;
  t_part.order = order;
  // The waiter can live on this frame because RunNextLocked erases it from waiting_ before waking
  // it.
  VirtualTime::Waiter waiter;
  time_->Join(&waiter, order);
}

VirtualThread::~VirtualThread() {
  if (time_ == nullptr) return;
  t_part = ThreadPart{};
  time_->Leave();
}

bool VirtualNow(int64_t* now) {
  VirtualTime* time = g_active.load(std::memory_order_acquire);
  if (time == nullptr) return false;
  *now = time->Now();
  return true;
}

bool VirtualSleep(int64_t true_ns) {
  VirtualTime* time = g_active.load(std::memory_order_acquire);
  if (time == nullptr) return false;
  if (t_part.time != time) Refuse("SleepTrue from a thread that does not take part");
  VirtualTime::Waiter waiter;
  // A negative span is queued at the present instant, where the key decides whether another waiter
  // at that instant runs first.
  time->Sleep(&waiter, t_part.order, true_ns < 0 ? 0 : true_ns);
  return true;
}

}  // namespace sim
