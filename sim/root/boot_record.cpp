// Boot count, boot time and uptime of the simulated board.
#include "sim/root/boot_record.h"

#include <time.h>

#include <cstdio>

#include "sim/clock/clock_state.h"
#include "sim/root/file_util.h"
#include "sim/board/board_state.h"

namespace sim {

void RecordBoot(const Board& board) {
  // The count starts at 0, so the first call makes it 1.
  LockedState<BootRecord> boot(board, kBootFile);
  ++boot->boot_count;
  boot->boot_true_ns = TrueNow();
}

BootRecord ReadBoot(const Board& board) { return ReadState<BootRecord>(board, kBootFile); }

double UptimeSeconds(const Board& board) {
  BootRecord boot = ReadBoot(board);
  // With no recorded boot, falls back to the host's own time since boot.
  if (boot.boot_count == 0) {
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }
  int64_t since = TrueNow() - boot.boot_true_ns;
  // If true time is earlier than the recorded boot, the uptime is clamped to 0.
  return since < 0 ? 0.0 : static_cast<double>(since) / 1e9;
}

std::string FormatUptime(double uptime_s, double idle_s) {
  char text[64];
  // For example, 12.345 and 11.11 give "12.35 11.11" followed by a newline.
  std::snprintf(text, sizeof text, "%.2f %.2f\n", uptime_s, idle_s);
  return text;
}

void WriteUptime(const Board& board) {
  double uptime = UptimeSeconds(board);
  // One core that has been mostly idle.
  WriteFileAtomic(board.HostPath("/proc/uptime"), FormatUptime(uptime, uptime * 0.9));
}

}  // namespace sim
