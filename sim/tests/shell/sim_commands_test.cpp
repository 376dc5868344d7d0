// The command runner of the simulated board: parsing, the journal, the file
// commands on mapped paths, module loading, device nodes and reboot.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/commands.h"
#include "sim/root/boot_record.h"
#include "sim/shell/command_registry.h"
#include "sim/board/driver_devices.h"
#include "sim/root/file_util.h"
#include "sim/shell/module_commands.h"
#include "sim/root/proc_view.h"
#include "sim/shell/shell_words.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

// Exit code 1 in the layout of a wait status, with the code in the second byte, so it compares
// directly with what plat::System returns; the 2 << 8 and 3 << 8 below use the same layout.
constexpr int kFailure = 1 << 8;

// ---- The parser.

std::string Describe(const std::vector<SimpleCommand>& commands) {
  // Builds a compact text form of parsed commands. Each command is put in brackets and each word
  // in angle brackets. Each redirection is shown as its fd, an operator and a target. A background
  // command gets " &". The connector to the next command follows the closing bracket.
  std::string text;
  for (const SimpleCommand& command : commands) {
    text += "[";
    for (const ShellWord& word : command.words) text += "<" + word.text + ">";
    for (const Redirection& r : command.redirections) {
      // The fd is always printed, so a bare ">" shows with its default: "echo hi >/tmp/a" gives "
      // 1>/tmp/a".
      text += " " + std::to_string(r.fd);
      switch (r.kind) {
        case Redirection::Kind::kWrite: text += ">" + r.target; break;
        case Redirection::Kind::kAppend: text += ">>" + r.target; break;
        case Redirection::Kind::kRead: text += "<" + r.target; break;
        // A duplication prints target_fd rather than target, so "2>&1" gives " 2>&1".
        case Redirection::Kind::kDuplicate: text += ">&" + std::to_string(r.target_fd); break;
      }
    }
    if (command.background) text += " &";
    // "a && b" becomes "[<a>]&&[<b>]". The last command, with kEnd, gets only "]".
    switch (command.next) {
      case SimpleCommand::Next::kAnd: text += "]&&"; break;
      case SimpleCommand::Next::kOr: text += "]||"; break;
      case SimpleCommand::Next::kSequence: text += "];"; break;
      case SimpleCommand::Next::kPipe: text += "]|"; break;
      case SimpleCommand::Next::kEnd: text += "]"; break;
    }
  }
  return text;
}

TEST(ShellWordsTest, ParsesTheShellFormsOfTheCommands) {
  struct Case {
    const char* line;
    const char* parsed;
  } const kCases[] = {
      {"/sbin/insmod /lib/modules/orb_fpga.ko", "[</sbin/insmod></lib/modules/orb_fpga.ko>]"},
      {"echo 'a  b' \"c \\\"d\\\"\" e\\ f", "[<echo><a  b><c \"d\"><e f>]"},
      {"mkdir /etc/dropbear; rm -f /x && cat /y || true",
       "[<mkdir></etc/dropbear>];[<rm><-f></x>]&&[<cat></y>]||[<true>]"},
      {"echo hi >/tmp/a 2>>/tmp/err", "[<echo><hi> 1>/tmp/a 2>>/tmp/err]"},
      {"cmd > /dev/null 2>&1", "[<cmd> 1>/dev/null 2>&1]"},
      {"/orbapp/bin/ntpd -n -c/etc/ntp.conf &", "[</orbapp/bin/ntpd><-n><-c/etc/ntp.conf> &]"},
      {"a & b", "[<a> &];[<b>]"},
      {"echo 2 > x # comment", "[<echo><2> 1>x]"},
      {"ps | grep x", "[<ps>]|[<grep><x>]"},
      {"''", "[<>]"},
  };
  // The cases cover several rules. Single quotes keep inner spaces, double quotes allow escaped
  // quotes, and a backslash-space joins one word. Text after "#" is dropped. "a & b" splits into a
  // background command and a sequence. '' yields one empty word. ASSERT stops at the first
  // unparsable line and prints the parser's error.
  for (const Case& c : kCases) {
    std::vector<SimpleCommand> commands;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.line, &commands, &error)) << c.line << ": " << error;
    EXPECT_EQ(Describe(commands), c.parsed) << c.line;
  }
}

TEST(ShellWordsTest, RefusesBrokenLines) {
  // Each line is broken in a different way: an unterminated quote, an operator with no command on
  // one side, a redirection without a target, or an empty command between semicolons. The parser
  // must return false and fill in an error text.
  for (const char* line : {"echo 'open", "echo \"open", "a && ", "&& b", "echo >", "a ;; b"}) {
    std::vector<SimpleCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(line, &commands, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

// ---- Commands on a device root.

class SimCommandsTest : public SimRootTest {
 protected:
  // Maps the device path to its host path under the test root, so a check never looks at the
  // host's own /tmp or /dev.
  bool Present(const std::string& device_path) { return Exists(HostPath(device_path)); }
  std::string Log(const char* name) {
    std::string text;
    // The result of ReadWholeFile is not checked. A log that cannot be read shows up as failed
    // find expectations in the callers rather than as an error here.
    ReadWholeFile(board().StatePath(name), &text);
    return text;
  }
};

TEST_F(SimCommandsTest, EveryCommandIsJournaledAndNothingRunsOnTheHost) {
  EXPECT_EQ(plat::System("ifup eth0"), 0);
  EXPECT_EQ(plat::System("/etc/init.d/snmpd restart"), 0);
  // An unknown program also returns 0, because nothing runs on the host. It is journaled like the
  // others, and the event log marks it as not emulated (111), while the known ifup is not marked
  // (112).
  EXPECT_EQ(plat::System("/usr/bin/frobnicate --all"), 0);
  std::string journal = Log(kJournal);
  for (const char* command : {"ifup eth0\n", "/etc/init.d/snmpd restart\n",
                              "/usr/bin/frobnicate --all\n"}) {
    // The journal holds each command as its own line, so the text plus a newline must appear.
    EXPECT_NE(journal.find(command), std::string::npos) << command;
  }
  std::string events = Log(kEventLog);
  EXPECT_NE(events.find("not emulated: /usr/bin/frobnicate --all"), std::string::npos);
  EXPECT_EQ(events.find("not emulated: ifup"), std::string::npos);
  // Lines carry a time stamp and the pid.
  EXPECT_NE(journal.find("] ifup eth0"), std::string::npos);
  // The pid in brackets is the test's own, since plat::System was called from this process.
  EXPECT_NE(journal.find("[" + std::to_string(::getpid()) + "]"), std::string::npos);
}

TEST_F(SimCommandsTest, FileCommandsActOnMappedPaths) {
  struct Step {
    const char* command;
    int status;
  } const kSteps[] = {
      {"echo hello > /tmp/a", 0},
      {"echo world >> /tmp/a", 0},
      {"mkdir -p /var/local/orb/x/y", 0},
      {"mkdir /var/local/orb/x", kFailure},  // exists
      {"cp /tmp/a /var/local/orb/x/y", 0},   // into the directory
      {"cp -p /tmp/a /tmp/b", 0},
      {"mv /tmp/b /ram/moved", 0},
      {"cp /var/local/orb/x /tmp/nodir", kFailure},  // a directory without -r
      {"cp -r /var/local/orb/x /tmp/tree", 0},
      {"touch /ram/empty", 0},
      {"chmod 600 /ram/empty", 0},
      {"ln -s /ram/moved /tmp/link", 0},
      {"rm /tmp/a", 0},
      {"rm /tmp/a", kFailure},
      {"rm -f /tmp/a", 0},
      {"rm /var/local/orb/x", kFailure},  // a directory without -r
      {"rm -rf /var/local/orb/x", 0},
      {"cat /ram/moved /ram/moved > /ram/twice", 0},
      {"cat /ram/none > /ram/out 2>/ram/err", kFailure},
      {"echo escaped > /../../../tmp/../escape", 0},
      {"false", kFailure},
      {"true", 0},
  };
  // The steps run in order and each sees the files left by the earlier ones. Statuses are compared
  // in wait-status layout, so a failing step expects kFailure.
  for (const Step& step : kSteps) EXPECT_EQ(plat::System(step.command), step.status) << step.command;

  // Removed by the first rm; the second rm fails, while rm -f on the missing file still succeeds.
  EXPECT_FALSE(Present("/tmp/a"));
  // Holds the echo plus the append from /tmp/a, carried over by cp -p to /tmp/b and then mv to
  // /ram/moved.
  EXPECT_EQ(ReadFile("/ram/moved"), "hello\nworld\n");
  EXPECT_FALSE(Present("/tmp/b"));
  EXPECT_FALSE(Present("/var/local/orb/x"));
  // The copy into the existing directory placed "a" under y. The recursive copy of x took it into
  // /tmp/tree before rm -rf removed x.
  EXPECT_EQ(ReadFile("/tmp/tree/y/a"), "hello\nworld\n");
  // The refused copy of a directory without -r creates nothing.
  EXPECT_FALSE(Present("/tmp/nodir"));
  struct stat st;
  ASSERT_EQ(::stat(HostPath("/ram/empty").c_str(), &st), 0);
  // chmod acts on the host file; the mask drops the file-type bits from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The link was created with the device path /ram/moved, yet reading it through the root works,
  // so its target resolves inside the root.
  EXPECT_EQ(ReadFile("/tmp/link"), "hello\nworld\n");  // the link points into the root
  EXPECT_EQ(ReadFile("/ram/twice"), "hello\nworld\nhello\nworld\n");
  // The 2> redirection captured cat's error naming the missing file, while the list still reported
  // failure.
  EXPECT_NE(ReadFile("/ram/err").find("/ram/none"), std::string::npos);
  // Each ".." stops at the device root: "/../../../tmp/../escape" resolves to /escape.
  EXPECT_EQ(ReadFile("/escape"), "escaped\n");  // ".." stops at the root
}

TEST_F(SimCommandsTest, ListsFollowTheExitStatus) {
  // "&&" skips echo after false, so /tmp/and is never created and the status is false's.
  EXPECT_EQ(plat::System("false && echo no > /tmp/and"), kFailure);
  EXPECT_EQ(plat::System("false || echo yes > /tmp/or"), 0);
  // The operators apply left to right: true && false fails, so "||" runs echo, and the status is
  // that of the last command run.
  EXPECT_EQ(plat::System("true && false || echo both > /tmp/both"), 0);
  // ";" runs the next command whatever the status, and the list returns the last command's status.
  EXPECT_EQ(plat::System("rm /missing; echo after > /tmp/seq"), 0);
  // A background command reports 0 regardless of how it ends.
  EXPECT_EQ(plat::System("false &"), 0);
  // A line that does not parse gives exit code 2.
  EXPECT_EQ(plat::System("echo 'unterminated"), 2 << 8);
  EXPECT_FALSE(Present("/tmp/and"));
  EXPECT_EQ(ReadFile("/tmp/or"), "yes\n");
  EXPECT_EQ(ReadFile("/tmp/both"), "both\n");
  EXPECT_EQ(ReadFile("/tmp/seq"), "after\n");
}

TEST_F(SimCommandsTest, WildcardsExpandInsideTheRoot) {
  WriteFile("/var/log/KARU_2_4b_7e_0_0_1.MAC", "");
  WriteFile("/var/log/other.MAC", "");
  WriteFile("/var/log/keep.txt", "");
  // The pattern is matched against the directory inside the root. Only names ending in .MAC are
  // removed, and keep.txt stays.
  EXPECT_EQ(plat::System("rm /var/log/*.MAC"), 0);
  EXPECT_FALSE(Present("/var/log/other.MAC"));
  EXPECT_FALSE(Present("/var/log/KARU_2_4b_7e_0_0_1.MAC"));
  EXPECT_TRUE(Present("/var/log/keep.txt"));
}

TEST_F(SimCommandsTest, RelativePathsFollowTheDeviceWorkingDirectory) {
  // Saves the host working directory so it can be restored after plat::Chdir. The result of the mv
  // is kept in a variable and checked only after the chdir back.
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  // Working outside the root (as this test does): relative to the device's "/".
  EXPECT_EQ(plat::System("echo top > relative.txt"), 0);
  EXPECT_EQ(ReadFile("/relative.txt"), "top\n");

  ASSERT_EQ(plat::Chdir("/var/log"), 0);
  WriteFile("/var/log/a.MAC", "");
  WriteFile("/var/log/b.MAC", "");
  // After plat::Chdir to /var/log, "*.MAC", "../local" and "./here.txt" all resolve from /var/log;
  // "../local" becomes /var/local.
  int moved = plat::System("mv *.MAC ../local && echo here > ./here.txt");
  int back = ::chdir(saved);
  ASSERT_EQ(back, 0);
  EXPECT_EQ(moved, 0);
  EXPECT_TRUE(Present("/var/local/a.MAC"));
  EXPECT_TRUE(Present("/var/local/b.MAC"));
  EXPECT_EQ(ReadFile("/var/log/here.txt"), "here\n");
}

TEST_F(SimCommandsTest, InsmodCreatesTheNodesOfItsModule) {
  // A missing module file fails and leaves the list of loaded modules empty.
  EXPECT_EQ(plat::System("/sbin/insmod /lib/modules/missing.ko"), kFailure);
  EXPECT_TRUE(LoadedModules(board()).empty());

  ASSERT_EQ(plat::System("/sbin/insmod /lib/modules/orb_fpga.ko"), 0);
  EXPECT_TRUE(Present("/dev/orb_fpga0"));
  EXPECT_TRUE(Present("/dev/orb_fpga3"));
  EXPECT_FALSE(Present("/dev/orb_7710_6"));
  // Loading a module that is already loaded fails.
  EXPECT_EQ(plat::System("/sbin/insmod /lib/modules/orb_fpga.ko"), kFailure);  // loaded

  // Loading the driver does not reset a value set on ADC channel 2 beforehand.
  SetAdc(board(), 2, 1234);  // a value set before the driver loads stays
  ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
  for (const std::string& node : ModuleNodes("orb7710mod")) EXPECT_TRUE(Present(node)) << node;
  EXPECT_FALSE(Present("/dev/orb_7710_5"));
  EXPECT_EQ(GetAdc(board(), 2), 1234);
  // The modules are listed in load order.
  EXPECT_EQ(LoadedModules(board()), (std::vector<std::string>{"orb_fpga", "orb7710mod"}));

  EXPECT_EQ(plat::System("/sbin/rmmod orb_fpga"), 0);
  // Unloading a module that is no longer loaded fails.
  EXPECT_EQ(plat::System("/sbin/rmmod orb_fpga"), kFailure);
  EXPECT_EQ(LoadedModules(board()), std::vector<std::string>{"orb7710mod"});
  // rmmod removes the module from the list but leaves its device nodes in place.
  EXPECT_TRUE(Present("/dev/orb_fpga0"));  // nodes stay
}

TEST_F(SimCommandsTest, MknodCreatesMarkerNodes) {
  ::unlink(HostPath("/dev/adc1").c_str());
  EXPECT_EQ(plat::System("mknod /dev/orb_7710_4 c 248 4"), 0);
  EXPECT_TRUE(Present("/dev/orb_7710_4"));
  // mknod on an existing node fails.
  EXPECT_EQ(plat::System("mknod /dev/orb_7710_4 c 248 4"), kFailure);
  EXPECT_EQ(plat::System("mknod /dev/adc1 c 245 1"), 0);
  // After mknod creates the node for ADC channel 1, that channel reads kDefaultLineCurrentRaw.
  EXPECT_EQ(GetAdc(board(), 1), kDefaultLineCurrentRaw);
}

TEST_F(SimCommandsTest, DropbearKeyMakesTheKeyFile) {
  // The key command fails while the target directory does not exist, and succeeds once mkdir has
  // made it.
  EXPECT_EQ(plat::System("/usr/sbin/dropbearkey -t rsa -s 1024 -f /etc/dropbear/dropbear_rsa_host_key"),
            kFailure);  // no directory yet
  ASSERT_EQ(plat::System("mkdir /etc/dropbear"), 0);
  EXPECT_EQ(plat::System("/usr/sbin/dropbearkey -t rsa -s 1024 -f /etc/dropbear/dropbear_rsa_host_key"),
            0);
  EXPECT_TRUE(Present("/etc/dropbear/dropbear_rsa_host_key"));
}

// A child process that blocks SIGTERM, optionally registers itself as a
// process of the device, and reports at the end whether a SIGTERM waits.
class ProbeChild {
 public:
  void Start(const Board& board, const std::vector<std::string>& args, bool registered) {
    // "ready" carries one byte from the child to the parent after registration. "go" releases the
    // child from the parent.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigset_t old;
    // SIGTERM is blocked before fork, so the child inherits the mask and a SIGTERM sent to it
    // stays pending instead of ending it. The parent restores its own mask at 269.
    sigprocmask(SIG_BLOCK, &block, &old);
    pid_ = ::fork();
    if (pid_ == 0) {
      char byte = 'r';
      // The child registers its own pid with args as a device process; a failed registration is
      // reported as 'f'.
      if (registered && ProcView(board).Register(::getpid(), args) != 0) byte = 'f';
      ssize_t n = ::write(ready[1], &byte, 1);
      // Blocks until the parent writes to go; n is 1 only if a byte arrived, and only then does a
      // pending SIGTERM give exit code 42.
      n = ::read(go[0], &byte, 1);
      sigset_t pending;
      sigpending(&pending);
      ::_exit(n == 1 && sigismember(&pending, SIGTERM) ? 42 : 0);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    ASSERT_GT(pid_, 0);
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char byte = 0;
    // Waiting for the ready byte ensures the registration has finished before the test runs the
    // command under test.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(byte, 'r');
  }

  // True if the child had a SIGTERM waiting.
  bool Terminated() {
    // Releases the child. Each Start needs one call here, or the child stays blocked on read and
    // is never reaped.
    ssize_t n = ::write(go_, "g", 1);
    (void)n;
    ::close(go_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Exit code 42 means a SIGTERM was pending when the child was released.
    return WIFEXITED(status) && WEXITSTATUS(status) == 42;
  }

 private:
  // The child's pid, reaped in Terminated.
  pid_t pid_ = -1;
  // Write end of the go pipe, closed by Terminated.
  int go_ = -1;
};

// Runs a command with SIGTERM blocked in the test process and tells whether
// the command sent this process a SIGTERM.
bool SignalsCaller(const char* command, int* status) {
  sigset_t block, old, pending;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  // SIGTERM is blocked, so a signal the command sends to this process stays pending instead of
  // ending the test.
  sigprocmask(SIG_BLOCK, &block, &old);
  *status = plat::System(command);
  sigpending(&pending);
  bool signalled = sigismember(&pending, SIGTERM);
  if (signalled) {
    timespec none{};
    // A zero timeout consumes the pending SIGTERM, so restoring the old mask at 309 does not
    // deliver it.
    sigtimedwait(&block, nullptr, &none);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return signalled;
}

TEST_F(SimCommandsTest, RebootEndsTheOtherDeviceProcessesOnly) {
  ProcView view(board());
  // Registers the test process itself as the device program that calls reboot.
  ASSERT_EQ(view.Register(::getpid(), {"/orbapp/bin/orb7710", "-d"}), 0);  // the caller
  ProbeChild menu, stranger;
  menu.Start(board(), {"/orbapp/bin/orb7710menu"}, true);
  // This child is not registered, so reboot must leave it alone.
  stranger.Start(board(), {}, false);
  ASSERT_EQ(plat::System("insmod /lib/modules/orb_fpga.ko"), 0);
  uint32_t boots = ReadBoot(board()).boot_count;

  int status = -1;
  // Reboot must not signal its caller, and it returns 0.
  EXPECT_FALSE(SignalsCaller("busybox reboot -f", &status));
  EXPECT_EQ(status, 0);
  // The registered child receives SIGTERM; the unregistered one does not.
  EXPECT_TRUE(menu.Terminated());
  EXPECT_FALSE(stranger.Terminated());

  // Reboot raises the boot count by one and unloads every module.
  EXPECT_EQ(ReadBoot(board()).boot_count, boots + 1);
  EXPECT_TRUE(LoadedModules(board()).empty());
  EXPECT_NE(Log(kEventLog).find("] reboot\n"), std::string::npos);
  // Removes the test process from the table so it does not stay registered after the test.
  view.Unregister(::getpid());
}

TEST_F(SimCommandsTest, KillallSignalsMatchingDeviceProcesses) {
  ProbeChild ntpd, snmpd;
  ntpd.Start(board(), {"/orbapp/bin/ntpd", "-n"}, true);
  snmpd.Start(board(), {"/usr/sbin/snmpd"}, true);
  int status = -1;
  // The name "ntpd" matches a process whose first argument is "/orbapp/bin/ntpd". The caller is
  // not signalled.
  EXPECT_FALSE(SignalsCaller("killall ntpd", &status));
  EXPECT_EQ(status, 0);
  // A name that matches no device process fails.
  EXPECT_EQ(plat::System("killall nosuchprogram"), kFailure);
  EXPECT_TRUE(ntpd.Terminated());
  EXPECT_FALSE(snmpd.Terminated());
}

TEST_F(SimCommandsTest, DetachedChildIsAProcessOfTheDeviceWhileItRuns) {
  // The handler stays in the table after the test: it refers to nothing local.
  static std::vector<std::string> seen;
  RegisterCommand("probe-self", [](CommandContext& context, const std::vector<std::string>&) {
    for (const DeviceProcess& process : ProcView(context.board).Processes()) {
      // Records the args of the table entry with the handler's own pid, which exists only if
      // RunDetachedChild registered the running process.
      if (process.pid == ::getpid()) seen = process.args;
    }
    // This exit code comes back as 3 << 8 at 358.
    return 3;
  });
  // The recorded args are the parsed words, with quotes removed and without the trailing "&". The
  // background form returns 0.
  EXPECT_EQ(plat::CommandRunner().RunDetachedChild("probe-self -x 'a b' &"), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"probe-self", "-x", "a b"}));
  seen.clear();
  EXPECT_EQ(plat::CommandRunner().RunDetachedChild("probe-self"), 3 << 8);
  // Once the command has finished, its pid is no longer live in the table.
  EXPECT_FALSE(ProcView(board()).IsLive(::getpid()));  // gone afterwards
}

}  // namespace
}  // namespace sim
