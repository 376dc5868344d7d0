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
  // Called in the starter's process with the pid of a detached child that
  // will run the command, before the start returns: a process list that
  // the board keeps itself lists it from then on (the host's needs nothing).
  virtual void Started(int pid, const char* command) {
    (void)pid;
    (void)command;
  }
};

Commands& CommandRunner();

// system(3) through the command runner.
int System(const char* command);

}  // namespace plat
