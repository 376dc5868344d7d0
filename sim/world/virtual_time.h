// Virtual true time for a simulator that runs the device's threads in one
// process faster than real time. While a VirtualTime exists, TrueNow()
// returns its time and SleepTrue does not sleep on the host: the threads
// that take part (each holding a VirtualThread) run one at a time, and when
// the running one waits in SleepTrue the one with the earliest wake-up runs
// next, the virtual time jumping to that wake-up. Ties go by the order
// number given to VirtualThread, then by the order in which the threads
// began to wait; so the same inputs give the same sequence.
//
// The time starts once the number of threads given to the constructor have
// registered. A thread that does not take part and calls SleepTrue while a
// virtual time is active is an error: the process aborts with a message. A
// thread must not wait in SleepTrue while it holds a lock another taking
// part needs (that thread would never run).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace sim {

class VirtualTime {
 public:
  // One virtual time per process at a time.
  VirtualTime(int64_t start_true_ns, int threads);
  ~VirtualTime();
  VirtualTime(const VirtualTime&) = delete;
  VirtualTime& operator=(const VirtualTime&) = delete;

  int64_t Now() const;

 private:
  friend class VirtualThread;
  friend bool VirtualSleep(int64_t true_ns);
  struct Waiter {
    std::condition_variable wake;
    bool running = false;
  };
  using Key = std::tuple<int64_t, int, uint64_t>;  // wake-up, order, arrival

  void Join(Waiter* waiter, int order);
  void Leave();
  void Sleep(Waiter* waiter, int order, int64_t true_ns);
  // Lets the next waiter run; the caller holds mutex_ and runs no more.
  void RunNextLocked();

  mutable std::mutex mutex_;
  int64_t now_;
  int expected_;
  int registered_ = 0;
  bool started_ = false;
  bool someone_runs_ = false;
  uint64_t arrivals_ = 0;
  std::map<Key, Waiter*> waiting_;
};

// The calling thread takes part in the active virtual time for the
// lifetime of this object; order breaks ties between wake-ups at the same
// instant (smaller first). Without an active virtual time it does nothing.
class VirtualThread {
 public:
  explicit VirtualThread(int order);
  ~VirtualThread();
  VirtualThread(const VirtualThread&) = delete;
  VirtualThread& operator=(const VirtualThread&) = delete;

 private:
  VirtualTime* time_;
};

// For TrueNow and SleepTrue: false when no virtual time is active.
bool VirtualNow(int64_t* now);
bool VirtualSleep(int64_t true_ns);

}  // namespace sim
