// Runs the built orbsim of this build with a command line and returns what
// it printed (standard output and error), for the end-to-end tests that read
// a device through it.
#pragma once

#include <cstdio>
#include <string>

#ifndef ORBSIM_PATH
#error "ORBSIM_PATH (the path of the built orbsim) is not defined for this test program"
#endif

namespace e2e {

inline std::string RunOrbsim(const std::string& arguments) {
  const std::string command = std::string(ORBSIM_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string text;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  ::pclose(pipe);
  return text;
}

}  // namespace e2e
