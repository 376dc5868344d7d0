// Test helpers of the device's NTP service.
#include "sim/ntp/tests/ntp_device.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/board/board_state.h"
#include "sim/board/driver_devices.h"
#include "sim/clock/osc_presets.h"
#include "sim/ntp/install_programs.h"
#include "sim/ntp/ntpsec_paths.h"
#include "sim/ntp/service_log.h"
#include "sim/root/file_util.h"
#include "sim/root/root_init.h"
#include "sim/testing/device_netns.h"

namespace sim {
namespace {

constexpr int64_t kSecond = 1000000000;

// These are pointers into each string's buffer, null-terminated for execve; `words` must outlive
// them and stay unchanged, which is why callers pass copies.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(&word[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// A new network namespace starts with lo down; this sets IFF_UP while keeping the other flags, and
// it ignores failures.
void LoopbackUp() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (::ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ::ioctl(fd, SIOCSIFFLAGS, &request);
  }
  ::close(fd);
}

}  // namespace

// ok_ stays false if any step fails; root_ is set as soon as mkdtemp succeeds, so the destructor
// still removes the directory.
NtpDevice::NtpDevice() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                        "/orb-ntp-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return;
  root_ = name.data();
  if (InitRoot(root_) != 0 || InstallNtpPrograms(root_) != 0) return;
  board_ = std::make_unique<Board>(root_);
  clock_ = std::make_unique<SimClock>(*board_);
  OscModel model = FindOscPreset("ideal")->model;
  model.aging_origin_ns = clock_->Read().true_ns;
  clock_->SetOscillator(model);
  ok_ = true;
}

// The holder is ended first (EndChild ignores -1), then clock_ before board_, the reverse of their
// making, since the clock was made from *board_.
NtpDevice::~NtpDevice() {
  if (clock_) EndChild(*clock_, holder_);
  clock_.reset();
  board_.reset();
  if (!root_.empty()) RemoveTree(root_);
}

void NtpDevice::SetClockOffset(int64_t ns) { clock_->SetOffsetFromTrue(ns); }

int64_t NtpDevice::ClockOffset() {
  ClockReading reading = clock_->Read();
  return reading.device_ns - reading.utc_ns;
}

void NtpDevice::SetRefclockStratum(uint8_t stratum) {
  LockedState<RefclockState> state(*board_, RefclockState::kFile);
  state->record[0] = stratum;
  state->writes++;
}

std::string NtpDevice::NtpdLog() const {
  std::string text;
  ReadWholeFile(root_ + kNtpdLog, &text);
  return text;
}

// rfind takes the last "(pid ", so a restarted ntpsec's newer pid wins; text with no digits there
// gives 0.
pid_t NtpDevice::NtpsecPid() const {
  std::string log = NtpdLog();
  size_t at = log.rfind("(pid ");
  return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(log.c_str() + at + 5));
}

std::vector<std::string> NtpDevice::Environment(bool own_network) const {
  std::vector<std::string> env = {"ORB_ROOT=" + root_, "PATH=/usr/bin:/bin", "LC_ALL=C"};
  if (own_network) env.push_back("ORB_NET=ns");
  return env;
}

pid_t NtpDevice::MakeNetwork() {
  holder_ = MakeDeviceNetwork(root_);
  return holder_;
}

bool NtpDevice::JoinNetwork(pid_t holder) { return RecordDeviceNetwork(root_, holder); }

// holder 0: a new namespace, -1: the test's own. Returns once the child is in its namespace
// (it writes to `ready` there; the pipe closes when it fails or execs).
pid_t Start(pid_t holder, const std::vector<std::string>& argv,
            const std::vector<std::string>& env) {
  // These are copies because Pointers needs writable strings; the namespace path is built before
  // fork so the child need not allocate.
  std::vector<std::string> args = argv;
  std::vector<std::string> vars = env;
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(vars);
  std::string ns_path = "/proc/" + std::to_string(holder) + "/ns/net";
  int ready[2];
  // Close-on-exec: the child's write end closes at exec or exit, so the parent's read ends with
  // the "x", or with end of file when the child failed before writing it.
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid != 0) {
    ::close(ready[1]);
    char byte = 0;
    // On fork failure (pid -1) nothing is read and -1 is returned; the read is retried only when a
    // signal interrupts it.
    while (pid > 0 && ::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    return pid;
  }
  // Any negative holder leaves the child in the test's own namespace.
  if (holder > 0) {
    int ns = ::open(ns_path.c_str(), O_RDONLY);
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) ::_exit(126);
  } else if (holder == 0) {
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(126);
    LoopbackUp();
  }
  // This is written only once the child is inside the target namespace, so the caller's return
  // means the child is there.
  if (::write(ready[1], "x", 1) != 1) ::_exit(126);
  // Standard input and output go to /dev/null, while standard error stays with the test.
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
  }
  ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
  ::_exit(127);
}

pid_t StartInNewNetns(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  return Start(0, argv, env);
}

pid_t StartIn(pid_t holder, const std::vector<std::string>& argv,
              const std::vector<std::string>& env) {
  return Start(holder, argv, env);
}

int RunIn(pid_t holder, const std::vector<std::string>& argv, const std::vector<std::string>& env,
          std::string* output) {
  // timeout sends SIGTERM after 20 s and SIGKILL 2 s later, so a hung program cannot stall the
  // test; the exit status is then timeout's.
  std::vector<std::string> args = {"/usr/bin/timeout", "-k", "2", "20"};
  args.insert(args.end(), argv.begin(), argv.end());
  std::vector<std::string> vars = env;
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(vars);
  std::string ns_path = "/proc/" + std::to_string(holder) + "/ns/net";
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    // Here 0, not -1, means the test's own namespace.
    if (holder != 0) {
      int ns = ::open(ns_path.c_str(), O_RDONLY);
      if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) ::_exit(126);
    }
    ::dup2(pipe_fds[1], 1);
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[1024];
  ssize_t n = 0;
  output->clear();
  // This reads until end of file, which comes when every writer of the pipe, including children of
  // the program, has closed it.
  while (pid > 0 && (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    output->append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t MakeDeviceNetwork(const std::string& root) {
  // sleep 300 keeps the new namespace alive for up to 300 s; if it cannot be recorded for the
  // root, the holder is killed and reaped.
  pid_t holder = StartInNewNetns({"/bin/sleep", "300"}, {});
  if (holder <= 0 || RecordDeviceNetwork(root, holder)) return holder;
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  return -1;
}

std::string NtpqIn(pid_t holder, const std::string& command) {
  std::string out;
  RunIn(holder, {NtpsecPython(), NtpsecNtpq(), "-n", "-c", command, "127.0.0.1"},
        {"PATH=/usr/bin:/bin", "LC_ALL=C"}, &out);
  return out;
}

// done is checked up to seconds + 1 times with one clock second between checks: with 3 seconds,
// checks come at 0, 1, 2 and 3.
bool WaitFor(SimClock& clock, int seconds, const std::function<bool()>& done) {
  for (int i = 0; i < seconds; ++i) {
    if (done()) return true;
    clock.SleepFor(kSecond);
  }
  return done();
}

int WaitExit(SimClock& clock, pid_t pid, int seconds) {
  int status = 0;
  // This polls every tenth of a second, seconds x 10 times; a child still running after that is
  // ended and -1 returned.
  for (int i = 0; i < seconds * 10; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    clock.SleepFor(kSecond / 10);
  }
  EndChild(clock, pid);
  return -1;
}

void EndChild(SimClock& clock, pid_t pid) {
  // When kill fails, the child is not reaped; otherwise it gets 100 polls of a tenth of a second,
  // 10 s in all, before SIGKILL.
  if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return;
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    clock.SleepFor(kSecond / 10);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The checks run in order, and the first reason found is returned.
std::string NtpServiceUnavailable() {
  if (sizeof(void*) != 8) return "ntpsec is a 64-bit program; the shim of this build cannot load into it";
  if (::geteuid() != 0) return "needs root for network and IPC namespaces";
  if (::access(NtpsecNtpd().c_str(), X_OK) != 0) return "ntpsec's ntpd is missing (scripts/install-deps.sh)";
  if (::access(NtpsecNtpdig().c_str(), R_OK) != 0) return "ntpdig is missing (scripts/install-deps.sh)";
  return "";
}

std::string VethUnavailable() {
  if (::access("/sys/module/veth", F_OK) == 0) return "";
  // Without a loaded module, the kernel config must contain the exact line CONFIG_VETH=y; with no
  // readable /proc/config.gz, veth counts as unavailable.
  FILE* config = ::popen("zcat /proc/config.gz 2>/dev/null", "r");
  bool built_in = false;
  if (config != nullptr) {
    char line[256];
    while (!built_in && std::fgets(line, sizeof line, config) != nullptr) {
      built_in = std::strcmp(line, "CONFIG_VETH=y\n") == 0;
    }
    ::pclose(config);
  }
  return built_in ? "" : "veth is neither built into the kernel nor loaded";
}

}  // namespace sim
