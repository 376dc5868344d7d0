// The commands the simulated board understands: a table of handlers by
// command name. The built-in emulations (file commands, module loading,
// reboot, ...) are registered first; later registrations replace them, so a
// program of the device can be run for real by registering a handler for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/board/board.h"

namespace sim {

class SimClock;

// What a handler sees of the shell that runs it.
struct CommandContext {
  const Board& board;
  SimClock* clock = nullptr;  // the device clock (sleep); may be null
  int out_fd = 1;             // standard output and error after redirection
  int err_fd = 2;

  // Host path of a path word: device paths map into the root; a relative
  // word is taken from the device's working directory (the root's top when
  // the process works outside the root). ".." never leads out of the root.
  std::string HostPathOf(const std::string& word) const;
  // Device path of a host path inside the root ("" if outside).
  std::string DevicePathOf(const std::string& host_path) const;
  void Out(const std::string& text) const;
  void Err(const std::string& text) const;
};

// Runs one command; args[0] is the command word as written. Returns the
// exit code (0..255).
using CommandHandler = std::function<int(CommandContext& context,
                                         const std::vector<std::string>& args)>;

// Registers a handler for a command name: a full path ("/sbin/insmod"), a
// plain name ("insmod", which also matches any path ending in "/insmod"), or
// a prefix ending in '*' ("/etc/init.d/*").
void RegisterCommand(const std::string& name, CommandHandler handler);
// The handler for a command word; an empty function if there is none.
CommandHandler FindCommand(const std::string& word);

// Normalises an absolute device path lexically ("/a/./b/../c" -> "/a/c").
std::string NormalizeDevicePath(const std::string& path);

}  // namespace sim
