// The steps of the daemon's main program orb7710, from the banner to the
// reboot, each in the file of its concern.
#pragma once

#include <atomic>
#include <cstdint>

// The article numbers that select the variant, and the maker's MAC prefix.
constexpr const char* ORB_ARTICLE_PREFIX = "350412";
constexpr const char* LYR_ARTICLE_PREFIX = "350433";
constexpr uint8_t KARU_MAC_PREFIX[3] = {0x02, 0x4B, 0x7E};
// The FPGA configuration the daemon runs with has this software number.
constexpr const char* FPGA_SOFTWARE_NUMBER = "350375";

// PCB version: the FPGA status register shifted right by 3 (set by main
// before the supervision starts).
extern std::atomic<uint8_t> byORB7710_HW_Version;

// main_cmdline.cpp: the banner, the command line and the daemon mode.
void PrintBanner();
// True for a valid command line (none, or exactly "-d"); *daemon_mode tells
// which. Prints the two usage lines for any other.
bool CheckCommandLine(int argc, char** argv, bool* daemon_mode);
// Detaches from the terminal in two forks; only the grandchild returns.
void BecomeDaemon();

// init_hardware.cpp: the GPIO lines of the board; returns 0.
int InitHardware();

// main_prod_data.cpp: the production data check and the product variant.
// 0, or -1 when the daemon must end with exit status 1.
int CheckProductionData();

// main_prepare.cpp: kernel modules, device nodes, FPGA download and the
// wait for the main module. 0, or -1 after the watchdog has been stopped
// where the start must end (Shutdown, exit status 1).
int PrepareDevices();

// main_mac.cpp: the MAC address check, the MAC file in "/var/log" and the
// SSH host key directory.
void CheckMACAddress();
void ApplyMACFile();
void CheckSSHKeyDir();

// main_time_wait.cpp: waits until the time thread has started (bit 0x4 of
// lORBState), feeding the watchdog every 10 ms. After limit_ms of waiting it
// logs ERROR "main: TimeThread not started after <limit> ms" and returns
// false: the daemon then stops and reboots instead of waiting for ever.
bool WaitForTimeThread(int64_t limit_ms);

// main_loop.cpp: the start/stop loop, the update paths, the stop of the menu
// program and the reboot. Returns the exit status (0 after the reboot
// command); ends the process with status 1 when the start fails.
int RunStartStopLoop();
