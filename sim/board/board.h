// The simulated board: a device root on the host under which the device's
// files live, and the board's own state (registers, memories, clocks) in the
// folder "board" of that root, shared by every process of the device.
#pragma once

#include <memory>
#include <string>

namespace sim {

class BoardMap;

class Board {
 public:
  explicit Board(std::string root);

  const std::string& Root() const { return root_; }
  // Host path of a device path: the root followed by the path. Paths the
  // device shares with the host (/dev/null, /dev/tty, /dev/pts/...) stay.
  std::string HostPath(const std::string& device_path) const;
  // Host path of a file of the board's own state.
  std::string StatePath(const std::string& name) const;

  // The board's state map (board_map.h), mapped once for this board and its
  // copies. Without `create` nullptr while the root has none.
  BoardMap* State(bool create) const;

  // Appends a line to the board's event log (watchdog expiry, reboot, ...).
  void Event(const std::string& text) const;
  // Appends a command to the command journal.
  void Journal(const std::string& command) const;

 private:
  struct StateHandle;

  std::string root_;
  std::shared_ptr<StateHandle> state_;
};

// The board's folder in the root, and its logs there.
constexpr const char* kStateDir = "board";
constexpr const char* kEventLog = "events.log";
constexpr const char* kJournal = "journal.log";

}  // namespace sim
