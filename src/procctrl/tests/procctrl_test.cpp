// Process helpers on the device's process list: only processes this device
// started (registered in its "/proc") are found and signalled.
#include "src/procctrl/procctrl.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/io.h"
#include "sim/shell/command_registry.h"
#include "sim/root/proc_view.h"
#include "sim/testing/sim_root.h"

namespace {

constexpr const char* kTestProgram = "/orbapp/bin/pctest";

// A host child that waits for a signal; the test ends it in any case.
class HostChild {
 public:
  HostChild() {
    pid_ = fork();
    if (pid_ == 0) {
      for (;;) pause();
    }
  }
  // Signals the child only while it is still ours (not yet reaped).
  ~HostChild() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // True while the child has not ended.
  bool Running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_;
};

class ProcCtrlTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    plat::Mkdir("/var", 0755);
    plat::Mkdir("/var/log", 0755);
  }

  void Register(pid_t pid, const std::vector<std::string>& args) {
    ASSERT_EQ(sim::ProcView(board()).Register(pid, args), 0);
  }

  // Swallows the log lines of the call.
  template <typename F>
  auto Quiet(F f) {
    testing::internal::CaptureStdout();
    auto result = f();
    testing::internal::GetCapturedStdout();
    return result;
  }
};

TEST_F(ProcCtrlTest, GetApplPIDComparesAllButTheLastCharacter) {
  HostChild child;
  ASSERT_GT(child.pid(), 0);
  Register(child.pid(), {"abz", "-q"});
  EXPECT_EQ(GetApplPID("abc"), child.pid());  // "ab" is compared
  EXPECT_EQ(GetApplPID("abz -q "), child.pid());
  EXPECT_EQ(GetApplPID("abz -q x"), child.pid());
  EXPECT_EQ(GetApplPID("xbc"), 0);
  EXPECT_EQ(GetApplPID("abz -x "), 0);
}

TEST_F(ProcCtrlTest, CommandWithTrailingAmpersandFindsItsProcess) {
  HostChild child;
  Register(child.pid(), {"/orbapp/bin/ntpd", "-n", "-c/etc/ntp.conf"});
  EXPECT_EQ(GetApplPID("/orbapp/bin/ntpd -n -c/etc/ntp.conf &"), child.pid());
}

TEST_F(ProcCtrlTest, ScanReadsCommandLinesAsText) {
  HostChild a;
  HostChild b;
  HostChild c;
  Register(a.pid(), {"prog", "one", "two"});
  Register(b.pid(), {"other"});
  Register(c.pid(), {"x"});
  // A command line written with a line feed and control characters, and one
  // longer than what is read.
  WriteFile("/proc/" + std::to_string(b.pid()) + "/cmdline", std::string("tool\targ\x01z\n"));
  WriteFile("/proc/" + std::to_string(c.pid()) + "/cmdline", std::string(2000, 'L'));

  DIR* dir = plat::Opendir("/proc");
  ASSERT_NE(dir, nullptr);
  std::vector<pid_t> seen;
  tstProcStatus entry;
  while (proc_ps_scan(true, &entry, dir) != nullptr) {
    seen.push_back(entry.pid);
    if (entry.pid == a.pid()) {
      EXPECT_STREQ(entry.szCmdline, "prog one two ");
    } else if (entry.pid == b.pid()) {
      EXPECT_STREQ(entry.szCmdline, "tool arg z");
    } else if (entry.pid == c.pid()) {
      EXPECT_EQ(std::string(entry.szCmdline), std::string(1023, 'L'));
    }
  }
  closedir(dir);
  std::sort(seen.begin(), seen.end());
  std::vector<pid_t> expected = {a.pid(), b.pid(), c.pid()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);

  dir = plat::Opendir("/proc");
  ASSERT_NE(dir, nullptr);
  ASSERT_NE(proc_ps_scan(false, &entry, dir), nullptr);
  EXPECT_STREQ(entry.szCmdline, "");
  closedir(dir);
}

TEST_F(ProcCtrlTest, HostProcessesAreNeverFoundNorSignalled) {
  HostChild stranger;
  ASSERT_GT(stranger.pid(), 0);
  // The stranger runs the test program's own command line on the host.
  char exe[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  const std::string own = std::string(exe) + " ";
  EXPECT_EQ(GetApplPID(own.c_str()), 0);
  EXPECT_EQ(Quiet([&] { return StopAppl(own.c_str(), SIGTERM); }), 1);
  EXPECT_EQ(Quiet([&] { return StopAppl("/orbapp/bin/ntpd -n -c/etc/ntp.conf &", SIGTERM); }), 1);
  EXPECT_TRUE(stranger.Running());
  EXPECT_EQ(plat::Kill(stranger.pid(), SIGTERM), -1);
  EXPECT_TRUE(stranger.Running());

  testing::internal::CaptureStderr();
  EXPECT_FALSE(Quiet([&] { return CheckPIDrunning(stranger.pid()); }));
  EXPECT_FALSE(Quiet([&] { return CheckPIDrunning(getppid()); }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("CheckPIDrunning opendir", 0), 0u) << err;
}

TEST_F(ProcCtrlTest, StopApplSignalsTheMatchingDeviceProcess) {
  HostChild child;
  Register(child.pid(), {"/orbapp/bin/orb7710menu"});
  EXPECT_TRUE(CheckPIDrunning(child.pid()));

  testing::internal::CaptureStdout();
  EXPECT_EQ(StopAppl("/orbapp/bin/orb7710menu", SIGTERM), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(
      out.find("INFO:  StopAppl: /orbapp/bin/orb7710menu Pid: " + std::to_string(child.pid())),
      std::string::npos)
      << out;

  int status = 0;
  ASSERT_EQ(waitpid(child.pid(), &status, 0), child.pid());
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // Gone: the repeated call reports that nothing matches any more.
  EXPECT_EQ(StopAppl("/orbapp/bin/orb7710menu", SIGTERM), 1);
  EXPECT_EQ(GetApplPID("/orbapp/bin/orb7710menu"), 0);
}

// Programs started detached run kTestProgram, whose handler reports the
// state it was started in through a FIFO under the root and then waits for
// a signal.
class DetachedStartTest : public ProcCtrlTest {
 protected:
  void SetUp() override {
    ProcCtrlTest::SetUp();
    fifo_ = Root() + "/pctest.fifo";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // A descriptor of the caller that the started program must not inherit.
    ASSERT_EQ(pipe(caller_pipe_), 0);
    const std::string fifo = fifo_;
    const int leak_probe = caller_pipe_[1];
    sim::RegisterCommand(
        kTestProgram, [fifo, leak_probe](sim::CommandContext&, const std::vector<std::string>&) {
          char cwd[PATH_MAX] = {};
          if (getcwd(cwd, sizeof(cwd)) == nullptr) cwd[0] = '\0';
          const mode_t mask = umask(0);
          char report[PATH_MAX + 128];
          const int len = std::snprintf(
              report, sizeof(report), "%d %d %d %d %d %d %s\n", getsid(0) == getpid() ? 1 : 0,
              static_cast<int>(mask), fcntl(0, F_GETFL) & O_ACCMODE, fcntl(1, F_GETFL) & O_ACCMODE,
              fcntl(2, F_GETFL) & O_ACCMODE, fcntl(leak_probe, F_GETFD) == -1 ? 1 : 0, cwd);
          const int fd = ::open(fifo.c_str(), O_WRONLY);
          if (fd >= 0) {
            ssize_t written = ::write(fd, report, static_cast<size_t>(len));
            (void)written;
            ::close(fd);
          }
          for (;;) pause();
          return 0;
        });
  }

  void TearDown() override {
    // The started programs are no children of the test (init reaps them);
    // only those still registered with their start time are signalled, a
    // pid that ended may belong to anyone now.
    sim::ProcView view(board());
    for (pid_t pid : started_) {
      if (view.IsLive(pid)) kill(pid, SIGKILL);
    }
    close(caller_pipe_[0]);
    close(caller_pipe_[1]);
    ProcCtrlTest::TearDown();
  }

  // The report of the program started last; empty if none came. The wait is
  // bounded only so that a broken start cannot hang the test run.
  std::string AwaitReport() {
    const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return "";
    std::string report;
    pollfd p{fd, POLLIN, 0};
    while (report.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
      char buf[256];
      const ssize_t got = ::read(fd, buf, sizeof(buf));
      if (got <= 0) break;
      report.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    return report;
  }

  // True once the host process has ended: gone, another process under its
  // pid, or a zombie its new parent (init) has not reaped yet. The wait is
  // bounded only so that a process that never ends cannot hang the test run.
  static bool AwaitEnd(pid_t pid) {
    const uint64_t start = sim::HostStartTime(pid);
    for (int wait = 0; wait < 6000; ++wait) {
      std::string stat;
      std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
      if (file != nullptr) {
        char buf[512] = {};
        stat = std::fgets(buf, sizeof(buf), file) != nullptr ? buf : "";
        std::fclose(file);
      }
      const size_t name_end = stat.rfind(')');
      if (stat.empty() || sim::ParseStartTime(stat) != start ||
          (name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0)) {
        return true;
      }
      plat::SleepMs(10);
    }
    return false;
  }

  // The device process running the command, remembered for the clean-up.
  pid_t Started(const char* command) {
    const pid_t pid = GetApplPID(command);
    if (pid > 0) started_.push_back(pid);
    return pid;
  }

  std::string fifo_;
  int caller_pipe_[2] = {-1, -1};
  std::vector<pid_t> started_;
};

TEST_F(DetachedStartTest, ChildIsDetachedAndRunsTheCommand) {
  ASSERT_EQ(StartDisconnectedAppl("/orbapp/bin/pctest -a &"), 0);
  const std::string report = AwaitReport();
  const pid_t pid = Started("/orbapp/bin/pctest -a &");
  ASSERT_GT(pid, 0);
  int own_session = -1, mask = -1, fd0 = -1, fd1 = -1, fd2 = -1, closed = -1;
  char cwd[PATH_MAX] = {};
  ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d %d %d %d %4095s", &own_session, &mask, &fd0, &fd1,
                        &fd2, &closed, cwd),
            7)
      << report;
  EXPECT_EQ(own_session, 1);
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(fd0, O_WRONLY);
  EXPECT_EQ(fd1, O_WRONLY);
  EXPECT_EQ(fd2, O_RDONLY);
  EXPECT_EQ(closed, 1);
  char root[PATH_MAX] = {};
  ASSERT_NE(realpath(HostPath("/").c_str(), root), nullptr);
  EXPECT_STREQ(cwd, root);  // the device's "/"
  EXPECT_TRUE(CheckPIDrunning(pid));
}

// The started program is no child of the caller: nothing is left for the
// caller to reap, running or ended, so a SIGCHLD handler need not wait.
TEST_F(DetachedStartTest, StartedProgramIsNoChildOfTheCaller) {
  ASSERT_EQ(StartDisconnectedAppl("/orbapp/bin/pctest -a &"), 0);
  ASSERT_FALSE(AwaitReport().empty());  // it runs
  ASSERT_GT(Started("/orbapp/bin/pctest -a &"), 0);
  siginfo_t info{};
  errno = 0;
  EXPECT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(DetachedStartTest, StartApplEndsTheRunningInstanceFirst) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(StartAppl("/orbapp/bin/pctest -a"), 0);
  ASSERT_FALSE(AwaitReport().empty());
  const pid_t first = Started("/orbapp/bin/pctest -a ");
  ASSERT_GT(first, 0);

  ASSERT_EQ(StartAppl("/orbapp/bin/pctest -b"), 0);
  EXPECT_TRUE(AwaitEnd(first));
  ASSERT_FALSE(AwaitReport().empty());
  const std::string out = testing::internal::GetCapturedStdout();
  const pid_t second = Started("/orbapp/bin/pctest -b ");
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_NE(out.find("INFO:  StartAppl: /orbapp/bin/pctest -a"), std::string::npos) << out;
  EXPECT_NE(out.find("INFO:  StartAppl: /orbapp/bin/pctest -b"), std::string::npos) << out;
}

}  // namespace
