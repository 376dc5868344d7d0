// The time thread waits for programs it runs (ntpdate with its own
// time-outs): meanwhile a helper clears its liveness counter, so that the
// supervision does not take it for dead. Only up to a limit, so that a
// program that hangs still ends in the handling of a dead thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class KeepAliveDuring {
 public:
  // Clears *counter every 100 ms of device time for at most limitMs, until
  // the guard ends; nothing when counter is null.
  KeepAliveDuring(std::atomic<int>* counter, int64_t limitMs);
  ~KeepAliveDuring();
  KeepAliveDuring(const KeepAliveDuring&) = delete;
  KeepAliveDuring& operator=(const KeepAliveDuring&) = delete;

 private:
  std::atomic<bool> bDone_{false};
  std::thread thread_;
};
