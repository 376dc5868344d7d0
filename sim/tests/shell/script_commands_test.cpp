// The device's scripts run by the host's shell with ORB_ROOT set to the
// root, the root as working directory and a plain PATH.
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "platform/commands.h"
#include "sim/root/file_util.h"
#include "sim/root/usb_stick.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

class ScriptCommandsTest : public SimRootTest {
 protected:
  void InstallScript(const std::string& device_path, const std::string& body) {
    WriteFile(device_path, "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(HostPath(device_path).c_str(), 0755), 0);
  }
};

TEST_F(ScriptCommandsTest, ScriptRunsInsideTheRoot) {
  InstallScript("/orbapp/bin/orbupdate.sh",
                "echo \"$ORB_ROOT|$PATH|$(pwd)|$#|$1|$2\" > \"$ORB_ROOT/tmp/out\"\nexit 3\n");
  EXPECT_EQ(plat::System("/orbapp/bin/orbupdate.sh 'two words' x"), 3 << 8);
  EXPECT_EQ(ReadFile("/tmp/out"), Root() + "|/usr/bin:/bin|" + Root() + "|2|two words|x\n");
  // In the background the runner reports success, as the shell does.
  EXPECT_EQ(plat::System("/orbapp/bin/orbupdate.sh usb &"), 0);
  EXPECT_EQ(ReadFile("/tmp/out"), Root() + "|/usr/bin:/bin|" + Root() + "|1|usb|\n");
}

// A script whose process someone else reaps (here the kernel, with SIGCHLD
// ignored) has no status to report: that is a failure, never a success.
TEST_F(ScriptCommandsTest, LostStatusIsAFailure) {
  InstallScript("/orbapp/bin/lyrbackup.sh", "exit 2\n");
  EXPECT_EQ(plat::System("/orbapp/bin/lyrbackup.sh wipe"), 2 << 8);
  struct sigaction ignore {}, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &old), 0);
  const int status = plat::System("/orbapp/bin/lyrbackup.sh wipe 2>/tmp/err");
  sigaction(SIGCHLD, &old, nullptr);
  EXPECT_NE(status, 0);
  EXPECT_EQ(ReadFile("/tmp/err"), "sh: /orbapp/bin/lyrbackup.sh: exit status lost\n");
}

TEST_F(ScriptCommandsTest, OutputFollowsTheRedirection) {
  InstallScript("/orbapp/bin/ntp_auth.sh", "echo out; echo err >&2\n");
  EXPECT_EQ(plat::System("/orbapp/bin/ntp_auth.sh > /tmp/log 2>&1"), 0);
  EXPECT_EQ(ReadFile("/tmp/log"), "out\nerr\n");
}

TEST_F(ScriptCommandsTest, MissingScriptIsNotFound) {
  EXPECT_EQ(plat::System("/orbapp/bin/lyrbackup.sh bkup_loc"), 127 << 8);
}

TEST_F(ScriptCommandsTest, StickIsMountedAroundTheScriptsUSBCommands) {
  const std::string stick = Root() + "/host-stick";
  ASSERT_TRUE(MakeDirs(stick));
  ASSERT_TRUE(WriteWholeFile(stick + "/x.tel", "x\n"));
  std::string error;
  ASSERT_EQ(PlugUsbStick(board(), stick, &error), 0) << error;
  InstallScript("/orbapp/bin/orbbackup.sh",
                "cat \"$ORB_ROOT/mnt/x.tel\" > \"$ORB_ROOT/tmp/seen\"\n"
                "echo saved > \"$ORB_ROOT/mnt/backup.conf\"\n");
  EXPECT_EQ(plat::System("/orbapp/bin/orbbackup.sh bkup_usb"), 0);
  EXPECT_EQ(ReadFile("/tmp/seen"), "x\n");
  std::string saved;
  EXPECT_TRUE(ReadWholeFile(stick + "/backup.conf", &saved));
  EXPECT_EQ(saved, "saved\n");
  EXPECT_FALSE(GetUsbStick(board()).mounted);

  // A stick mounted by the device stays mounted.
  ASSERT_EQ(MountUsbStick(board(), &error), 0) << error;
  EXPECT_EQ(plat::System("/orbapp/bin/orbbackup.sh cpy_files"), 0);
  EXPECT_TRUE(GetUsbStick(board()).mounted);
}

}  // namespace
}  // namespace sim
