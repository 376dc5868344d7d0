// The simulated board: a device root on the host under which the device's
// files live, and the board's own state (registers, memories, clocks) in the
// folder "board" of that root, shared by every process of the device.
#pragma once

#include <string>

namespace sim {

class Board {
 public:
  explicit Board(std::string root);

  const std::string& Root() const { return root_; }
  // Host path of a device path: the root followed by the path. Paths the
  // device shares with the host (/dev/null, /dev/tty, /dev/pts/...) stay.
  std::string HostPath(const std::string& device_path) const;
  // Host path of a file of the board's own state.
  std::string StatePath(const std::string& name) const;

  // Appends a line to the board's event log (watchdog expiry, reboot, ...).
  void Event(const std::string& text) const;
  // Appends a command to the command journal.
  void Journal(const std::string& command) const;

 private:
  std::string root_;
};

// Names of the board's state files and logs inside <root>/board.
constexpr const char* kStateDir = "board";
constexpr const char* kEventLog = "events.log";
constexpr const char* kJournal = "journal.log";

}  // namespace sim
