// The command runner: the one way the programs run shell commands.
#pragma once

namespace plat {

class Commands {
 public:
  virtual ~Commands() = default;

  // Runs a command and waits for it; the result is that of system(3).
  virtual int Run(const char* command) = 0;
  // Runs a command inside a child that has already detached itself from the
  // caller (new session, descriptors on /dev/null). Returns the exit status.
  virtual int RunDetachedChild(const char* command) = 0;
};

Commands& CommandRunner();

// system(3) through the command runner.
int System(const char* command);

}  // namespace plat
