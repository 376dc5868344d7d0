// The run flag of a worker thread with the start and stop operations of the
// thread contract, and the idle body of a thread whose function is not
// there yet: it waits for the configuration, resets its watch-dog counter in
// every step (once a second) and does nothing else until its run flag is
// cleared.
//
// Test facility of the simulated board: when the environment variable
// ORB_TEST_STALL_THREAD names a thread of the thread table ("P_Clock",
// "P_Karuline2", ...), that thread keeps running its loop but no longer
// resets its watch-dog counter, so the supervision finds it dead. The
// variable is ignored on the board itself (any backend but "sim").
//
// In the same way ORB_TEST_HANG_START names a thread that hangs at its start
// before it does anything, until its run flag is cleared. Only P_Time looks
// at it: main waits for the start of the time thread.
#pragma once

#include <pthread.h>

#include <atomic>

struct tstIdleThread {
  const char* szName;             // name in the thread table ("P_Clock")
  std::atomic<int>* pnWatchdog;   // the thread's watch-dog counter
  std::atomic<bool> bRun{false};  // run flag
  void (*pfnStep)() = nullptr;    // called in every step once configured (or null)
};

constexpr const char* STALL_THREAD_ENV = "ORB_TEST_STALL_THREAD";
constexpr const char* HANG_START_ENV = "ORB_TEST_HANG_START";

// Sets the run flag and creates a thread with default attributes that runs
// body(arg): 1. When the thread cannot be created the flag is cleared,
// szCreateError is logged as ERROR and the result is 0.
int StartIdleThread(tstIdleThread& thread, pthread_t& handle, void* (*body)(void*), void* arg,
                    const char* szCreateError);
// Clears the run flag: 1 if it was set, else 0.
int StopIdleThread(tstIdleThread& thread);

// The idle loop: state 0 waits for bit 0x1 of lORBState (configuration
// loaded), state 1 idles; every step resets the watch-dog counter and sleeps
// 1 s. Returns when the run flag is found cleared.
void RunIdleThread(tstIdleThread& thread);

// True when the stall facility above applies to the named thread.
bool ThreadStalledForTest(const char* szName);
// True when the hang facility above applies to the named thread.
bool ThreadStartHangsForTest(const char* szName);
