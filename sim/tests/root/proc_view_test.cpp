// The device's process list: registration, pruning of ended processes,
// program registration and the device's uptime.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "sim/root/boot_record.h"
#include "sim/root/file_util.h"
#include "sim/root/proc_view.h"
#include "sim/root/program_registration.h"
#include "sim/board/board_state.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

// Field 22 of a stat line is counted from the last closing parenthesis, because the command name
// may hold spaces and parentheses itself. After "(a) (b c))", S is field 3 and 1 to 18 are fields
// 4 to 21, so 987654 is field 22. A line that is too short or has no name gives 0.
TEST(ProcFormatTest, StartTimeIsField22EvenWithOddCommandNames) {
  std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 20 21";
  EXPECT_EQ(ParseStartTime("42 (orb7710)" + fields), 987654u);
  EXPECT_EQ(ParseStartTime("42 (a) (b c))" + fields), 987654u);
  EXPECT_EQ(ParseStartTime("42 (short) S 1 2"), 0u);
  EXPECT_EQ(ParseStartTime("garbage"), 0u);
  EXPECT_NE(HostStartTime(::getpid()), 0u);
}

// Each argument ends in a NUL, the last one included, and an empty argument leaves two NULs in a
// row: 17 + 3 + 1 + 16 = 37 bytes here.
TEST(ProcFormatTest, CmdlineRoundTrip) {
  std::vector<std::string> args = {"/orbapp/bin/ntpd", "-n", "", "-c/etc/ntp.conf"};
  std::string cmdline = EncodeCmdline(args);
  EXPECT_EQ(cmdline, std::string("/orbapp/bin/ntpd\0-n\0\0-c/etc/ntp.conf\0", 37));
  EXPECT_EQ(DecodeCmdline(cmdline), args);
}

// For a program outside the root only the base name is kept, placed under /orbapp/bin. The
// arguments pass through unchanged, including one that holds a space.
TEST(ProgramRegistrationTest, DeviceCommandLineOfAProgram) {
  std::string root = "/tmp/device-root-that-does-not-exist";
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> expected;
  } const kCases[] = {
      {{"/work/build/orb7710", "-d"}, {"/orbapp/bin/orb7710", "-d"}},
      {{"orb7710menu"}, {"/orbapp/bin/orb7710menu"}},
      {{"./karu-snmpd", "-x", "a b"}, {"/orbapp/bin/karu-snmpd", "-x", "a b"}},
  };
  for (const Case& c : kCases) {
    std::vector<char*> argv;
    for (const char* arg : c.argv) argv.push_back(const_cast<char*>(arg));
    EXPECT_EQ(DeviceCommandLine(root, static_cast<int>(argv.size()), argv.data()), c.expected)
        << c.argv[0];
  }
}

class ProcViewTest : public SimRootTest {};

// A program whose host path lies inside the root maps back to its device path once the root prefix
// is removed.
TEST_F(ProcViewTest, ProgramInsideTheRootKeepsItsDevicePath) {
  WriteFile("/orbapp/bin/tool", "");
  std::string program = HostPath("/orbapp/bin/tool");
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-v")};
  EXPECT_EQ(DeviceCommandLine(Root(), 2, argv),
            (std::vector<std::string>{"/orbapp/bin/tool", "-v"}));
}

// The starter of a detached child lists it and so does the child itself:
// listing it again with the same command line leaves the entry in place
// (replacing it would unlist the process for a moment); another command
// line replaces it.
TEST_F(ProcViewTest, SameEntryListedAgainStaysInPlace) {
  ProcView view(board());
  ASSERT_EQ(view.Register(::getpid(), {"/orbapp/bin/ntpd", "-n"}), 0);
  const std::string entry = HostPath("/proc/" + std::to_string(::getpid()));
  struct stat before {};
  ASSERT_EQ(::stat(entry.c_str(), &before), 0);
  ASSERT_EQ(view.Register(::getpid(), {"/orbapp/bin/ntpd", "-n"}), 0);
  struct stat again {};
  ASSERT_EQ(::stat(entry.c_str(), &again), 0);
  // The same inode shows the directory was left in place rather than removed and made again.
  EXPECT_EQ(again.st_ino, before.st_ino);
  // Other arguments replace the entry, so one process is listed, with the new command line.
  ASSERT_EQ(view.Register(::getpid(), {"/orbapp/bin/other"}), 0);
  std::vector<DeviceProcess> processes = view.Processes();
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0].args, std::vector<std::string>{"/orbapp/bin/other"});
  view.Unregister(::getpid());
}

// A detached start lists its child before it returns.
TEST_F(ProcViewTest, StarterListsTheDetachedChild) {
  // The child waits in pause until the SIGKILL below. The list is read before the kill, because an
  // ended child would be dropped from it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  // The shell command line is split into words and its trailing & is dropped before the entry is
  // made.
  plat::CommandRunner().Started(child, "/orbapp/bin/ntpd -n -c/etc/ntp.conf &");
  std::vector<DeviceProcess> processes = ProcView(board()).Processes();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0].pid, child);
  EXPECT_EQ(processes[0].args, (std::vector<std::string>{"/orbapp/bin/ntpd", "-n", "-c/etc/ntp.conf"}));
}

TEST_F(ProcViewTest, EndedAndReusedEntriesArePruned) {
  ProcView view(board());
  // A child that ends at once: registered while it runs, gone after.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child blocks on the pipe, so it is alive while it is registered and checked. One byte lets
  // it exit, and waitpid reaps it before the stale checks.
  if (child == 0) {
    char byte;
    ssize_t n = ::read(go[0], &byte, 1);
    ::_exit(n == 1 ? 0 : 1);
  }
  ::close(go[0]);
  ASSERT_EQ(view.Register(child, {"/orbapp/bin/short"}), 0);
  ASSERT_EQ(view.Register(::getpid(), {"/orbapp/bin/me"}), 0);
  EXPECT_TRUE(view.IsLive(child));
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  ::close(go[1]);
  ::waitpid(child, nullptr, 0);

  // An entry whose pid the host has given to another process since.
  std::string reused = HostPath("/proc/" + std::to_string(::getppid()));
  // The parent process exists on the host, but this entry records a host start time of 1, which
  // does not match it. The entry is therefore judged to belong to an earlier process with that
  // pid.
  ASSERT_TRUE(MakeDirs(reused));
  ASSERT_TRUE(WriteWholeFile(reused + "/hoststart", "1\n"));
  ASSERT_TRUE(WriteWholeFile(reused + "/cmdline", std::string("/orbapp/bin/old\0", 16)));

  EXPECT_FALSE(view.IsLive(child));
  EXPECT_FALSE(view.IsLive(::getppid()));
  DIR* dir = plat::Opendir("/proc");
  ASSERT_NE(dir, nullptr);
  ::closedir(dir);
  // By these checks, after IsLive and a listing of /proc, both stale directories have been
  // removed.
  EXPECT_FALSE(Exists(HostPath("/proc/" + std::to_string(child))));
  EXPECT_FALSE(Exists(reused));
  std::vector<DeviceProcess> processes = view.Processes();
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0].pid, ::getpid());
  EXPECT_EQ(processes[0].args, std::vector<std::string>{"/orbapp/bin/me"});
  view.Unregister(::getpid());
  EXPECT_TRUE(view.Processes().empty());
}

// Three pipes order the steps. registered tells the program that its child runs, ready carries
// both pids to the test, and go lets program and child end.
TEST_F(ProcViewTest, ProgramRegistersItselfAndItsChildrenUntilExit) {
  int ready[2], go[2], registered[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(registered), 0);
  pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The program of the device: registers itself, forks a child that
    // inherits the command line, and exits normally.
    char* argv[] = {const_cast<char*>("/somewhere/orb7710"), const_cast<char*>("-d")};
    // The host path /somewhere/orb7710 lies outside the root, so the listed command line starts
    // with /orbapp/bin/orb7710.
    plat::Current().RegisterProgram(2, argv);
    pid_t child = ::fork();
    if (child == 0) {
      // The child is registered once fork has returned in it.
      ssize_t n = ::write(registered[1], "r", 1);
      char byte;
      n = ::read(go[0], &byte, 1);
      ::_exit(n == 1 ? 0 : 1);
    }
    char mark;
    // Waiting for the child's byte means the child's entry exists before the pids are reported.
    if (::read(registered[0], &mark, 1) != 1) std::exit(1);
    std::string pids = std::to_string(::getpid()) + " " + std::to_string(child) + "\n";
    ssize_t n = ::write(ready[1], pids.data(), pids.size());
    char byte;
    n = ::read(go[0], &byte, 1);
    ::waitpid(child, nullptr, 0);
    std::exit(n == 1 ? 0 : 1);  // normal exit: the entry goes
  }
  ::close(ready[1]);
  ::close(go[0]);
  ::close(registered[0]);
  ::close(registered[1]);
  // Whatever the checks find, the program and its child are let go.
  struct Release {
    // Closing go's write end on any early return from the test gives both readers end of file, so
    // they exit instead of hanging.
    int fd;
    ~Release() { ::close(fd); }
  } release{go[1]};
  char text[64] = {};
  ASSERT_GT(::read(ready[0], text, sizeof text - 1), 0);
  ::close(ready[0]);
  int self = 0, child = 0;
  ASSERT_EQ(std::sscanf(text, "%d %d", &self, &child), 2);
  ProcView view(board());
  std::vector<DeviceProcess> processes = view.Processes();
  ASSERT_EQ(processes.size(), 2u);
  for (const DeviceProcess& process : processes) {
    EXPECT_TRUE(process.pid == self || process.pid == child) << process.pid;
    EXPECT_EQ(process.args, (std::vector<std::string>{"/orbapp/bin/orb7710", "-d"}));
  }
  // Two bytes are written because the program and its child each read one.
  ASSERT_EQ(::write(go[1], "xx", 2), 2);
  int status = 0;
  ::waitpid(program, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(Exists(HostPath("/proc/" + std::to_string(self))));
}

TEST_F(ProcViewTest, UptimeCountsFromTheLastBoot) {
  EXPECT_EQ(ReadBoot(board()).boot_count, 1u);
  double uptime = -1, idle = -1;
  FILE* file = plat::Fopen("/proc/uptime", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fscanf(file, "%lf %lf", &uptime, &idle), 2);
  std::fclose(file);
  EXPECT_GE(uptime, 0.0);
  EXPECT_LE(uptime, UptimeSeconds(board()));

  // Booted ten minutes earlier: the uptime says so.
  {
    LockedState<BootRecord> boot(board(), kBootFile);
    // Moving the boot instant 600 s into the past adds 600 s to the reported uptime. The block
    // ends the locked access before the file is read again.
    boot->boot_true_ns -= int64_t{600} * 1000000000;
  }
  file = plat::Fopen("/proc/uptime", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fscanf(file, "%lf %lf", &uptime, &idle), 2);
  std::fclose(file);
  EXPECT_GE(uptime, 600.0);

  // A reboot through the platform's command counts a second boot and restarts the uptime, which is
  // now below 600 s.
  ASSERT_EQ(plat::System("reboot"), 0);
  EXPECT_EQ(ReadBoot(board()).boot_count, 2u);
  EXPECT_LT(UptimeSeconds(board()), 600.0);
  // Both values are printed with two decimals and a trailing newline, so 12.345 becomes 12.35.
  EXPECT_EQ(FormatUptime(12.345, 3.0), "12.35 3.00\n");
}

}  // namespace
}  // namespace sim
