// Registration of the programs of the device in its process list.
#include "sim/root/program_registration.h"

#include <pthread.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>

#include "sim/root/boot_record.h"
#include "sim/root/file_util.h"
#include "sim/root/proc_view.h"

namespace sim {
namespace {

// What this process registered; copied into a forked child.
struct Registration {
  std::mutex mutex;
  std::string root;
  std::vector<std::string> args;
  pid_t pid = 0;
};

Registration& TheRegistration() {
  static Registration* registration = new Registration();  // lives until exit
  return *registration;
}

void RegisterNow(Registration& registration) {
  Board board(registration.root);
  registration.pid = ::getpid();
  ProcView(board).Register(registration.pid, registration.args);
}

void UnregisterAtExit() {
  Registration& registration = TheRegistration();
  std::lock_guard<std::mutex> lock(registration.mutex);
  // A child that exits without having been registered leaves its parent's entry.
  if (registration.pid != ::getpid() || registration.root.empty()) return;
  Board board(registration.root);
  ProcView(board).Unregister(registration.pid);
  registration.pid = 0;
}

void RegisterForkedChild() {
  Registration& registration = TheRegistration();
  // The lock may be held by a thread that does not exist in the child.
  new (&registration.mutex) std::mutex();
  if (!registration.root.empty()) RegisterNow(registration);
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return "";
  return resolved;
}

}  // namespace

std::vector<std::string> DeviceCommandLine(const std::string& root, int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i] != nullptr ? argv[i] : "");
  if (args.empty()) return args;
  std::string program = args[0].find('/') != std::string::npos ? RealPath(args[0]) : "";
  std::string real_root = RealPath(root);
  if (!program.empty() && !real_root.empty() &&
      program.compare(0, real_root.size() + 1, real_root + "/") == 0) {
    args[0] = program.substr(real_root.size());
  } else {
    args[0] = "/orbapp/bin/" + BaseName(args[0]);
  }
  return args;
}

void RegisterThisProgram(const std::string& root, const std::vector<std::string>& args) {
  Registration& registration = TheRegistration();
  {
    std::lock_guard<std::mutex> lock(registration.mutex);
    registration.root = root;
    registration.args = args;
    RegisterNow(registration);
  }
  WriteUptime(Board(root));
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(UnregisterAtExit);
    ::pthread_atfork(nullptr, nullptr, RegisterForkedChild);
  });
}

}  // namespace sim
