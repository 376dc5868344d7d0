// Values of the timekeeping that other threads read without a lock: the
// stratum of the device and of its sources, the partner's state, the
// pending leap second, and the quartz-reload flag from the time thread to
// the clock discipline. Each is a lone value (relaxed); the reload flag is
// raised after the new parameters are in place (release) and taken with
// acquire.
#pragma once

#include <atomic>
#include <cstdint>

// Own stratum of the device (1..16): written by the clock discipline, and by
// the time thread when the time is set by hand.
extern std::atomic<uint8_t> byStratumORB;
// Stratum of the time source behind the last sample (slave use).
extern std::atomic<uint8_t> byStratumSource;
// Stratum and source code the redundancy partner reports.
extern std::atomic<uint8_t> byStratumLink;
extern std::atomic<uint8_t> bySourceLink;
// The redundancy partner is a working master.
extern std::atomic<bool> bMasterOk;
// Leap second pending for the outputs: 0 none, 1 inserted, 255 deleted.
extern std::atomic<uint8_t> byLeapSec;
// Reach register of the last NTP sample (the time thread keeps it, the
// clock discipline rates the NTP source by it).
extern std::atomic<uint8_t> byNtpReach;
// The time thread has loaded new time and quartz parameters: the clock
// discipline returns to its start values.
extern std::atomic<bool> bQuartzReload;

inline void RaiseQuartzReload() { bQuartzReload.store(true, std::memory_order_release); }
// True (and the flag cleared) when it was raised.
inline bool TakeQuartzReload() { return bQuartzReload.exchange(false, std::memory_order_acq_rel); }
inline bool QuartzReloadRaised() { return bQuartzReload.load(std::memory_order_acquire); }
