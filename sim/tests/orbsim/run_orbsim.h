// Runs the built orbsim tool in tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace sim {

// Runs orbsim with the arguments (shell words); returns its exit status and
// its output (standard output and error) in *output when given.
inline int RunOrbsim(const std::string& arguments, std::string* output = nullptr) {
  const std::string command = std::string(ORBSIM_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  const int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sim
