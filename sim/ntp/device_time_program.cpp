// Programs run on the device's time.
#include "sim/ntp/device_time_program.h"

#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "sim/ntp/no_clock_setting.h"
#include "sim/ntp/ntpsec_paths.h"

namespace sim {

pid_t SpawnOnDeviceTime(const std::vector<std::string>& argv, int out_fd) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::string shim = DeviceTimeShim();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child (the callers have no other threads, so it may still set its
  // environment and print): it ends with the program that started it.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (DropClockSetting() != 0) {
    std::perror("cannot give up the right to set the clock");
    ::_exit(127);
  }
  ::setenv("LD_PRELOAD", shim.c_str(), 1);
  if (out_fd >= 0 && out_fd != 1) ::dup2(out_fd, 1);
  ::execv(args[0], args.data());
  std::perror(args[0]);
  ::_exit(127);
}

}  // namespace sim
