// The process-wide state of the daemon, shared by its threads without locks
// (hence atomic words).
#pragma once

#include <atomic>
#include <cstdint>

// lORBState, the daemon state word (copied to OFS_ORB_STATE every pass).
constexpr uint32_t ORB_STATE_CONFIGURED = 0x1;        // configuration loaded
constexpr uint32_t ORB_STATE_SUPERVISING = 0x2;       // supervision running
constexpr uint32_t ORB_STATE_TIME_STARTED = 0x4;      // time thread started
constexpr uint32_t ORB_STATE_TIME_SET = 0x100;
constexpr uint32_t ORB_STATE_SYNCHRONISED = 0x200;
constexpr uint32_t ORB_STATE_SLEWING = 0x400;
constexpr uint32_t ORB_STATE_NTP_BACKUP = 0x800;
constexpr uint32_t ORB_STATE_LEAP_WARNING = 0x1000;
constexpr uint32_t ORB_STATE_RED_MASTER = 0x10000;
constexpr uint32_t ORB_STATE_RED_SLAVE = 0x20000;
constexpr uint32_t ORB_STATE_RED_SERIAL_LINK = 0x40000;
constexpr uint32_t ORB_STATE_STOP_REQUEST = 0x2000000;

// lConfigChanged, one bit per changed group or request, set by the
// configuration thread and cleared by the thread that applies it.
constexpr uint32_t CFG_CHANGED_DCF_OUT = 0x2;
constexpr uint32_t CFG_CHANGED_NTP = 0x8;
constexpr uint32_t CFG_CHANGED_MAIL = 0x10;
constexpr uint32_t CFG_CHANGED_SNMP = 0x20;
constexpr uint32_t CFG_CHANGED_SINEC = 0x40;
constexpr uint32_t CFG_CHANGED_GENERAL = 0x80;
constexpr uint32_t CFG_CHANGED_REDUNDANCY = 0x400;
constexpr uint32_t CFG_CHANGED_TIME = 0x800;
constexpr uint32_t CFG_CHANGED_TZSERVER = 0x1000;
constexpr uint32_t CFG_CHANGED_UPDATE_FTP = 0x4000;
constexpr uint32_t CFG_CHANGED_UPDATE_USB = 0x8000;
constexpr uint32_t CFG_CHANGED_MANUAL_TIME = 0x10000;
constexpr uint32_t CFG_CHANGED_MANUAL_MASTER = 0x20000;
constexpr uint32_t CFG_CHANGED_MAKER_SEASONS = 0x40000;
constexpr uint32_t CFG_CHANGED_DCF1_OUT = 0x1000000;
constexpr uint32_t CFG_CHANGED_SERIAL1 = 0x4000000;
constexpr uint32_t CFG_CHANGED_SERIAL2 = 0x8000000;
constexpr uint32_t CFG_CHANGED_LINE1 = 0x10000000;
constexpr uint32_t CFG_CHANGED_LINE2 = 0x20000000;
constexpr uint32_t CFG_CHANGED_SWITCH = 0x40000000;
// A restore from backup or from the factory settings.
constexpr uint32_t CFG_CHANGED_RESTORE = 0xcfa;

extern std::atomic<uint32_t> lORBState;
extern std::atomic<uint32_t> lConfigChanged;

// True while P_Control shall run; cleared by it and by the signal handler.
extern std::atomic<bool> bControlActive;
// True when the daemon is to stop.
extern std::atomic<bool> bStopRequest;

// Descriptor of "/dev/watchdog", or -1.
extern std::atomic<int> nWatchdogHandle;

// Release and acquire: what a thread prepared before it sets a bit (the
// configuration thread's shared data area before 0x1) is visible to a thread
// that has seen the bit.
inline void SetORBState(uint32_t bits) { lORBState.fetch_or(bits, std::memory_order_release); }
inline void ClearORBState(uint32_t bits) { lORBState.fetch_and(~bits, std::memory_order_relaxed); }
inline bool TestORBState(uint32_t bits) { return (lORBState.load(std::memory_order_acquire) & bits) != 0; }
// The same for the change bits: what the configuration thread stored or
// handed over before it raises a bit (manual time difference, empty-table
// request, ...) is visible to the thread that has seen the bit.
inline void RaiseConfigChanged(uint32_t bits) { lConfigChanged.fetch_or(bits, std::memory_order_release); }
inline void ClearConfigChanged(uint32_t bits) { lConfigChanged.fetch_and(~bits, std::memory_order_relaxed); }
inline bool TestConfigChanged(uint32_t bits) { return (lConfigChanged.load(std::memory_order_acquire) & bits) != 0; }
// Clears the bits and tells whether any of them was set: a consumer that
// takes its bit before it reloads its settings cannot lose a change raised
// while it loads (the bit is then set again and seen in its next step).
inline bool TakeConfigChanged(uint32_t bits) {
  return (lConfigChanged.fetch_and(~bits, std::memory_order_acq_rel) & bits) != 0;
}
