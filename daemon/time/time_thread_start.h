// The start and the end of the time thread P_Time: the FPGA reset and the
// time base that the rest of the daemon waits for.
#pragma once

#include <atomic>
#include <cstdint>

// System call of the board's kernel that switches its time base (1 on, 0 off).
constexpr long ORB_TIME_BASE_SYSCALL = 379;
// Input filter of the DCF inputs in the FPGA.
constexpr uint8_t DCF_INPUT_FILTER = 80;
constexpr const char* NTPD_COMMAND = "/orbapp/bin/ntpd -n -c/etc/ntp.conf &";

// Start of the thread: mailbox cleared with stratum 16, synch LED off, FPGA
// reset, bit 0x4 in lORBState (main waits for it), time base on (clears
// bRun when that fails), FPGA control 0, DCF input filter 80, the zero season
// record to "DCF1_IN_DEVICE", 100 ms wait. Under the test facility
// ORB_TEST_HANG_START=P_Time (daemon/core/idle_thread.h) it does none of this
// and only waits until bRun is cleared.
void BeginTimeThread(std::atomic<bool>& bRun);
// End of the thread: the NTP daemon is stopped and the time base switched off.
void EndTimeThread();
