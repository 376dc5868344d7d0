// The line devices of the board's main kernel module that the daemon keeps
// open for its whole run: the two DCF inputs (time acquisition) and the
// clock-line control and signal devices. Startup opens them before any
// thread starts and Shutdown closes them after every thread has stopped;
// the threads only use the descriptors in between. A handle is 0 while its
// device is not open. The words are atomic since several threads read them.
#pragma once

#include <atomic>

constexpr const char* DCF1_IN_DEVICE = "/dev/orb_7710_2";      // redundancy link input
constexpr const char* DCF2_IN_DEVICE = "/dev/orb_7710_3";      // receiver input
constexpr const char* KRL_CONTROL_DEVICE = "/dev/orb_7710_7";  // clock-line control
constexpr const char* KRL_SIGNAL_DEVICE = "/dev/orb_7710_8";   // clock-line signal

extern std::atomic<int> nDCF1DeviceHandle;
extern std::atomic<int> nDCF2DeviceHandle;
extern std::atomic<int> nKRLControlDeviceHandle;
extern std::atomic<int> nKRLSignalDeviceHandle;
