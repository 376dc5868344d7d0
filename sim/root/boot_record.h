// The boot record of the simulated board: how often the device has booted
// and when (in true time), for the device's uptime ("/proc/uptime").
#pragma once

#include <cstdint>
#include <string>

#include "sim/board/board.h"

namespace sim {

constexpr const char* kBootFile = "boot";

struct BootRecord {
  uint32_t boot_count = 0;
  uint32_t reserved = 0;
  int64_t boot_true_ns = 0;  // true time of the last boot
};

// Records a boot now (InitRoot: the first, a reboot: the next one).
void RecordBoot(const Board& board);
BootRecord ReadBoot(const Board& board);
// Seconds since the last boot (since the host's boot when none is recorded).
double UptimeSeconds(const Board& board);
// The kernel's form of "/proc/uptime": uptime and idle time.
std::string FormatUptime(double uptime_s, double idle_s);
// Writes <root>/proc/uptime.
void WriteUptime(const Board& board);

}  // namespace sim
