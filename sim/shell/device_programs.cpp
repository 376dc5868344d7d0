// Programs of the device run for real by the simulated shell.
#include "sim/shell/device_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/ntp/ntpsec_paths.h"
#include "sim/root/file_util.h"

namespace sim {
namespace {

// The byte order and machine fields of an ELF file's header ("" when the
// file is no ELF file).
std::string ElfMachine(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char header[20] = {};
  bool elf = ::read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
             std::memcmp(header, "\177ELF", 4) == 0;
  ::close(fd);
  return elf ? std::string{header[5], header[18], header[19]} : "";
}

// A program this host runs: an executable ELF file built for the machine of
// this process or of the host's shell. The installed programs of the
// appliance (built for its ARM processor) stay unrun.
bool IsProgramFile(const std::string& host_path) {
  struct stat info;
  if (::stat(host_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (::access(host_path.c_str(), X_OK) != 0) return false;
  static const std::string own = ElfMachine("/proc/self/exe");
  static const std::string host = ElfMachine("/bin/sh");
  std::string machine = ElfMachine(host_path);
  return !machine.empty() && (machine == own || machine == host);
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(&word[0]);
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> DeviceProgramArgv(const CommandContext& context,
                                           const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return {};
  std::vector<std::string> argv;
  if (args[0][0] == '/' && IsProgramFile(context.HostPathOf(args[0]))) {
    argv.push_back(context.HostPathOf(args[0]));
  } else if (BaseName(args[0]) == "ntpq") {
    argv = {NtpsecPython(), NtpsecNtpq()};
  } else {
    return {};
  }
  argv.insert(argv.end(), args.begin() + 1, args.end());
  return argv;
}

int StartDeviceProgram(const std::vector<std::string>& argv) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers = Pointers(words);
  pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    // The program runs on in a grandchild; this child ends at once, so
    // nobody has to wait for the program.
    ::setsid();
    if (::fork() == 0) {
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

void ExecDeviceProgram(const std::vector<std::string>& argv) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers = Pointers(words);
  if (!words.empty()) ::execv(pointers[0], pointers.data());
}

}  // namespace sim
