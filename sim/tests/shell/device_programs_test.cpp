// Programs of the device that the simulated shell runs for real: compiled
// program files inside the root (in the foreground with their exit status
// and redirections, in the background, and in place as a detached child of
// the device) and ntpq; scripts of the root are not run on the host.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/commands.h"
#include "sim/ntp/ntpsec_paths.h"
#include "sim/root/file_util.h"
#include "sim/root/proc_view.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

class DeviceProgramsTest : public SimRootTest {
 protected:
  // Installs a host program in the root's "/orbapp/bin" under a name.
  void Install(const std::string& host_program, const std::string& name) {
    ASSERT_EQ(::symlink(host_program.c_str(), HostPath("/orbapp/bin/" + name).c_str()), 0);
  }
  std::string Events() {
    std::string text;
    ReadWholeFile(board().StatePath(kEventLog), &text);
    return text;
  }
};

TEST_F(DeviceProgramsTest, ProgramFileInTheRootRunsWithItsStatusAndRedirection) {
  Install("/bin/sh", "sh");
  Install("/bin/echo", "echo");
  EXPECT_EQ(plat::System("/orbapp/bin/sh -c 'exit 7'"), 7 << 8);
  EXPECT_EQ(plat::System("/orbapp/bin/echo real run > /tmp/out.txt"), 0);
  EXPECT_EQ(ReadFile("/tmp/out.txt"), "real run\n");
  EXPECT_EQ(plat::System("/orbapp/bin/sh -c 'exit 3' || /orbapp/bin/echo or > /tmp/or.txt"), 0);
  EXPECT_EQ(ReadFile("/tmp/or.txt"), "or\n");
  EXPECT_EQ(Events().find("not emulated"), std::string::npos) << Events();
}

TEST_F(DeviceProgramsTest, ScriptsMissingFilesAndTheAppliancesProgramsAreNotRunOnTheHost) {
  // A program of the appliance: an ELF header for 32-bit little-endian ARM.
  std::string arm(52, '\0');
  arm.replace(0, 7, "\177ELF\1\1\1");
  arm[16] = 2;   // executable
  arm[18] = 40;  // EM_ARM
  WriteFile("/orbapp/bin/armprog", arm);
  ASSERT_EQ(::chmod(HostPath("/orbapp/bin/armprog").c_str(), 0755), 0);
  EXPECT_EQ(plat::System("/orbapp/bin/armprog -n"), 0);
  EXPECT_NE(Events().find("not emulated: /orbapp/bin/armprog -n"), std::string::npos);
  WriteFile("/orbapp/bin/script", "#!/bin/sh\necho ran > /tmp/script-ran\n");
  ASSERT_EQ(::chmod(HostPath("/orbapp/bin/script").c_str(), 0755), 0);
  EXPECT_EQ(plat::System("/orbapp/bin/script"), 0);
  EXPECT_EQ(plat::System("/orbapp/bin/missing"), 0);
  EXPECT_FALSE(Exists(HostPath("/tmp/script-ran")));
  EXPECT_NE(Events().find("not emulated: /orbapp/bin/script"), std::string::npos);
  EXPECT_NE(Events().find("not emulated: /orbapp/bin/missing"), std::string::npos);
}

TEST_F(DeviceProgramsTest, BackgroundProgramDoesNotHoldTheShell) {
  Install("/bin/sh", "sh");
  // The program waits for the file the shell writes after it.
  std::string command = "/orbapp/bin/sh -c 'while [ ! -e " + HostPath("/tmp/go") +
                        " ]; do sleep 0.1; done; echo done > " + HostPath("/tmp/bg") + "' &";
  EXPECT_EQ(plat::System(command.c_str()), 0);
  WriteFile("/tmp/go", "");
  bool done = false;
  for (int i = 0; i < 100 && !done; ++i) {
    std::string text;
    done = ReadWholeFile(HostPath("/tmp/bg"), &text) && text == "done\n";
    if (!done) plat::SleepMs(100);
  }
  EXPECT_TRUE(done);
}

TEST_F(DeviceProgramsTest, DetachedProgramIsTheRegisteredProcess) {
  Install("/bin/sleep", "napper");  // "sleep" is the shell's own
  pid_t pid = ::fork();
  if (pid == 0) {
    plat::CommandRunner().RunDetachedChild("/orbapp/bin/napper 30 &");
    ::_exit(99);  // only when the program could not replace this process
  }
  ASSERT_GT(pid, 0);
  std::vector<std::string> args;
  for (int i = 0; i < 100 && args.empty(); ++i) {
    std::string exe(256, '\0');
    ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), &exe[0], exe.size());
    bool replaced = n > 0 && exe.substr(0, static_cast<size_t>(n)).find("sleep") != std::string::npos;
    for (const DeviceProcess& process : ProcView(board()).Processes()) {
      if (process.pid == pid && replaced) args = process.args;
    }
    if (args.empty()) plat::SleepMs(50);
  }
  EXPECT_EQ(args, (std::vector<std::string>{"/orbapp/bin/napper", "30"}));
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(DeviceProgramsTest, NtpqIsNtpsecsQueryProgram) {
  if (::access(NtpsecPython().c_str(), X_OK) != 0 || ::access(NtpsecNtpq().c_str(), R_OK) != 0) {
    GTEST_SKIP() << "ntpsec's ntpq or its Python is missing (scripts/install-deps.sh)";
  }
  EXPECT_EQ(plat::System("ntpq -c version > /tmp/ntpq.txt"), 0);
  EXPECT_EQ(ReadFile("/tmp/ntpq.txt").compare(0, 7, "ntpsec-"), 0) << ReadFile("/tmp/ntpq.txt");
}

}  // namespace
}  // namespace sim
