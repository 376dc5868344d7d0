// Selection of the platform backend: the board's Linux kernel on the target,
// the simulated board under ORB_ROOT everywhere else (host build only).
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"

namespace plat {

struct Backend {
  std::string name;  // "linux" or "sim"
  std::unique_ptr<Io> io;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Commands> commands;
  // Called once by Init with the program's command line.
  virtual void RegisterProgram(int argc, char** argv) {
    (void)argc;
    (void)argv;
  }
  virtual ~Backend() = default;
};

// Chooses the backend for a program (backend_select.h): ORB_ROOT set selects
// the simulated board with that device root; unset, the Linux backend when
// the board is present. The appliance build has the Linux backend only.
// Returns false (with a message on stderr) when there is none.
bool Init(int argc, char** argv);

// The backend in use; selects one from the environment on first use.
Backend& Current();

// Replaces the backend (tests, tools); returns the previous one.
std::unique_ptr<Backend> Install(std::unique_ptr<Backend> backend);

std::unique_ptr<Backend> MakeLinuxBackend();

}  // namespace plat
