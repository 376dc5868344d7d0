/*
 * Runs the built daemon as a child process and gives the end-to-end fixture its output files, IPC
 * keys and cleanup. DaemonProcess::Start prepares the environment and argument vectors before the
 * fork, can join another process's network and UTS namespaces, puts the child in its own process
 * group and sends its output to temporary files. Running reaps without blocking and caches the
 * result in ended_ and status_, which WaitExit, Signal and Kill rely on. DaemonTest::SetUp exports
 * a fresh key pair; TearDown kills the daemon's group and every device process, then removes the
 * IPC objects of those keys.
 */
#include "daemon/core/tests/daemon_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "install/install_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/shm_keys.h"
#include "sim/root/proc_view.h"

extern char** environ;

namespace e2e {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

// A file that cannot be opened gives an empty string, which is how DeviceFile reports a missing
// file.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// mkstemp rewrites the X's in place, so it needs a writable NUL-terminated copy; the empty file is
// kept because the child opens it by path without O_CREAT.
std::string TempFile(const char* what) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/orb7710-" + what + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return "";
  ::close(fd);
  return name.data();
}

// A key nobody uses, far from the device's fixed keys and from the keys of
// the Shared data tests.
key_t FreshKey() {
  static int counter = 0;
  for (;;) {
    // Example: pid 0x1234 and counter 1 give low 0x123401 and key 0x52123401; the loop moves on
    // until neither a segment nor a semaphore set exists for the key.
    const int low = (::getpid() & 0xffff) << 8 | (++counter & 0xff);
    const key_t key = static_cast<key_t>(0x52000000 | low);
    if (::shmget(key, 0, 0) < 0 && ::semget(key, 0, 0) < 0) return key;
  }
}

void RemoveIpc(key_t shm_key, key_t sem_key) {
  const int shm_id = ::shmget(shm_key, 0, 0);
  if (shm_id >= 0) ::shmctl(shm_id, IPC_RMID, nullptr);
  const int sem_id = ::semget(sem_key, 0, 0);
  if (sem_id >= 0) ::semctl(sem_id, 0, IPC_RMID);
}

// The part before '='; the whole string when there is no '='.
std::string NameOf(const std::string& assignment) {
  return assignment.substr(0, assignment.find('='));
}

}  // namespace

// The condition is tested before the deadline check, so one that already holds returns true even
// with a limit of 0.
bool WaitUntil(const std::function<bool()>& condition, int limit_seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// ---- DaemonProcess

DaemonProcess::~DaemonProcess() {
  Kill();
  if (!out_path_.empty()) ::unlink(out_path_.c_str());
  if (!err_path_.empty()) ::unlink(err_path_.c_str());
}

void DaemonProcess::SetEnv(const std::string& name, const std::string& value) {
  for (std::string& assignment : env_) {
    if (NameOf(assignment) == name) {
      assignment = name + "=" + value;
      return;
    }
  }
  env_.push_back(name + "=" + value);
}

bool DaemonProcess::Start(const std::vector<std::string>& args) {
  // ended_ is only set by Running or Kill, so a child that has exited but was never polled still
  // blocks a new start.
  if (pid_ != 0 && !ended_) return false;
  // A run that has ended may be followed by another.
  pid_ = 0;
  ended_ = false;
  status_ = -1;
  out_path_ = TempFile("out");
  err_path_ = TempFile("err");
  if (out_path_.empty() || err_path_.empty()) return false;

  // Everything the child needs is prepared before the fork.
  std::vector<std::string> env;
  // Inherited variables whose names appear in env_ are dropped and env_ is appended, so each
  // overridden name occurs once, with the test's value.
  for (char** var = environ; *var != nullptr; ++var) {
    bool replaced = false;
    for (const std::string& assignment : env_) replaced |= NameOf(assignment) == NameOf(*var);
    if (!replaced) env.push_back(*var);
  }
  env.insert(env.end(), env_.begin(), env_.end());
  std::vector<std::string> argv_text = {ORB7710_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers point into argv_text and env, which stay alive in the child until execve.
  for (std::string& arg : argv_text) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& var : env) envp.push_back(&var[0]);
  envp.push_back(nullptr);
  int net_ns = -1;
  int uts_ns = -1;
  // O_CLOEXEC keeps the namespace descriptors out of the daemon after execve; if either cannot be
  // opened, nothing is started.
  if (holder_ != 0) {
    const std::string ns = "/proc/" + std::to_string(holder_) + "/ns/";
    net_ns = ::open((ns + "net").c_str(), O_RDONLY | O_CLOEXEC);
    uts_ns = ::open((ns + "uts").c_str(), O_RDONLY | O_CLOEXEC);
    if (net_ns < 0 || uts_ns < 0) {
      if (net_ns >= 0) ::close(net_ns);
      if (uts_ns >= 0) ::close(uts_ns);
      return false;
    }
  }

  const pid_t pid = ::fork();
  // The parent closes them; only the child needs them, for setns.
  if (pid < 0 || pid > 0) {
    if (net_ns >= 0) ::close(net_ns);
    if (uts_ns >= 0) ::close(uts_ns);
  }
  if (pid < 0) return false;
  if (pid == 0) {
    // A child that cannot join both namespaces ends with 127, which WaitExit then returns.
    if (net_ns >= 0 && (::setns(net_ns, CLONE_NEWNET) != 0 || ::setns(uts_ns, CLONE_NEWUTS) != 0)) {
      ::_exit(127);
    }
    // Its own process group, so that everything it leaves behind goes with it.
    ::setpgid(0, 0);
    // Opened without O_CREAT: these are the files TempFile created.
    const int out = ::open(out_path_.c_str(), O_WRONLY | O_TRUNC);
    const int err = ::open(err_path_.c_str(), O_WRONLY | O_TRUNC);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also from here: no race with the child
  pid_ = pid;
  ended_ = false;
  status_ = -1;
  return true;
}

bool DaemonProcess::Running() {
  if (pid_ == 0 || ended_) return false;
  int status = 0;
  // WNOHANG returns 0 while the child lives; any other result, a waitpid error included, marks the
  // run ended, with -1 unless it exited normally.
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  ended_ = true;
  status_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

int DaemonProcess::WaitExit(int limit_seconds) {
  if (pid_ == 0) return -1;
  // -1 on timeout; otherwise the status Running cached.
  if (!WaitUntil([this] { return !Running(); }, limit_seconds)) return -1;
  return status_;
}

void DaemonProcess::Signal(int signal) {
  // Signals only while the child is unreaped, so its pid cannot belong to another process.
  if (Running()) ::kill(pid_, signal);
}

void DaemonProcess::Kill() {
  if (pid_ == 0 || ended_) return;
  // The whole group: the daemon and what it started without a session of its
  // own (the group cannot have gone to another process while the daemon is
  // not reaped).
  ::kill(-pid_, SIGKILL);
  {
    int status = 0;
    // The group was killed, so this blocking wait returns; status_ changes only when the child is
    // reaped here.
    if (::waitpid(pid_, &status, 0) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ended_ = true;
  }
}

// The file is read again on each call, so it holds everything written so far.
std::string DaemonProcess::Output() const {
  return out_path_.empty() ? "" : ReadHostFile(out_path_);
}

std::string DaemonProcess::Errors() const {
  return err_path_.empty() ? "" : ReadHostFile(err_path_);
}

// ---- DaemonTest

void DaemonTest::SetUp() {
  sim::SimRootTest::SetUp();
  ASSERT_EQ(install::InstallDeviceData(Root(), true), 0);
  shm_key_ = FreshKey();
  // FreshKey checked that no semaphore set uses this key either.
  sem_key_ = shm_key_;  // semaphores have a key space of their own
  ::setenv(SHM_KEY_ENV, std::to_string(shm_key_).c_str(), 1);
  ::setenv(SEM_KEY_ENV, std::to_string(sem_key_).c_str(), 1);
}

void DaemonTest::TearDown() {
  daemon_.Kill();
  // Processes the device started in a session of their own.
  sim::ProcView view(board());
  // Device processes that left the daemon's group by starting a session of their own; the test
  // process is skipped.
  for (const sim::DeviceProcess& process : view.Processes()) {
    if (process.pid != ::getpid()) ::kill(process.pid, SIGKILL);
  }
  area_.reset();
  RemoveIpc(shm_key_, sem_key_);
  ::unsetenv(SHM_KEY_ENV);
  ::unsetenv(SEM_KEY_ENV);
  sim::SimRootTest::TearDown();
}

bool DaemonTest::StartDaemon(const std::vector<std::string>& args) { return daemon_.Start(args); }

bool DaemonTest::StopDaemon() {
  daemon_.Signal(SIGTERM);
  // A timeout or a death by signal gives -1, so only exit status 0 counts as stopped.
  const bool stopped = daemon_.WaitExit() == 0;
  // The next run makes a Shared data area of its own.
  area_.reset();
  return stopped;
}

std::string DaemonTest::DeviceFile(const std::string& device_path) const {
  return ReadHostFile(HostPath(device_path));
}

bool DaemonTest::DeviceFileHolds(const std::string& device_path, const std::string& text) const {
  return DeviceFile(device_path).find(text) != std::string::npos;
}

bool DaemonTest::JournalHolds(const std::string& text) const {
  return ReadHostFile(Root() + "/" + sim::kStateDir + "/" + sim::kJournal).find(text) !=
         std::string::npos;
}

bool DaemonTest::EventsHold(const std::string& text) const {
  return ReadHostFile(Root() + "/" + sim::kStateDir + "/" + sim::kEventLog).find(text) !=
         std::string::npos;
}

CConfigData* DaemonTest::Area() {
  if (!area_) {
    // Only once the daemon has created both objects (no error output while
    // it has not).
    if (::shmget(shm_key_, 0, 0) < 0 || ::semget(sem_key_, 0, 0) < 0) return nullptr;
    auto area = std::make_unique<CConfigData>();
    // A failed attach leaves area_ empty, so the next call tries again.
    if (!area->CreateConfigDataBuffer(false)) return nullptr;
    area_ = std::move(area);
  }
  return area_.get();
}

uint32_t DaemonTest::OrbState() {
  CConfigData* area = Area();
  // 0 while there is no area, so WaitForOrbState keeps waiting for any nonzero bits.
  if (area == nullptr) return 0;
  uint32_t state = 0;
  area->GetConfigLong(OFS_ORB_STATE, &state);
  return state;
}

bool DaemonTest::WaitForOrbState(uint32_t bits, int limit_seconds) {
  // Stops early once the daemon has ended, but still succeeds only if all bits are set, e.g. 0x1 |
  // 0x2 against a state of 0x1 is false.
  return WaitUntil([&] { return (OrbState() & bits) == bits || !daemon_.Running(); },
                   limit_seconds) &&
         (OrbState() & bits) == bits;
}

}  // namespace e2e
