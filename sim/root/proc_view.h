// The device's process list: the folder "proc" of the root. Each process of
// the device has a folder <pid> there with its command line ("cmdline",
// arguments separated by NUL bytes as the kernel writes them) and the start
// time of the host process ("hoststart"), by which a pid that the host has
// given to another process since is recognised.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board.h"

namespace sim {

constexpr const char* kHostStartFile = "hoststart";

// Start time of a host process (field 22 of /proc/<pid>/stat, clock ticks
// since the host's boot); 0 when there is no such process.
uint64_t HostStartTime(pid_t pid);
// Field 22 of the text of a /proc/<pid>/stat file; 0 if malformed.
uint64_t ParseStartTime(const std::string& stat_text);
// The kernel's cmdline form of an argument list and back.
std::string EncodeCmdline(const std::vector<std::string>& args);
std::vector<std::string> DecodeCmdline(const std::string& cmdline);

struct DeviceProcess {
  pid_t pid = 0;
  std::vector<std::string> args;
};

class ProcView {
 public:
  explicit ProcView(const Board& board) : board_(board) {}

  // Registers a host process as a process of the device; 0 or -1.
  int Register(pid_t pid, const std::vector<std::string>& args) const;
  void Unregister(pid_t pid) const;
  // Removes the entries of processes that ended (or whose pid was reused).
  void Prune() const;
  // True if pid is a registered process of the device that still runs.
  bool IsLive(pid_t pid) const;
  // The live registered processes (after pruning).
  std::vector<DeviceProcess> Processes() const;
  std::string Dir() const { return board_.HostPath("/proc"); }

 private:
  std::string EntryDir(pid_t pid) const;
  const Board& board_;
};

}  // namespace sim
