// The simulated USB stick: plugging a folder, the emulated mount and umount
// of the command runner, pulling it out; and the orbsim usb command.
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "platform/commands.h"
#include "sim/root/file_util.h"
#include "sim/root/usb_stick.h"
#include "sim/testing/sim_root.h"
#include "sim/tests/orbsim/run_orbsim.h"

namespace sim {
namespace {

// Exit status 32 placed in the high byte of a wait status, the form in which plat::System reports
// it, so WEXITSTATUS of this value gives 32.
constexpr int kMountFailed = 32 << 8;

// The host folder "host-stick" stands in for the stick's contents. It holds one file at the top
// and one in "sub", so each test can check that both flat and nested files are carried across.
class UsbStickTest : public SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    stick_ = Root() + "/host-stick";
    ASSERT_TRUE(MakeDirs(stick_ + "/sub"));
    ASSERT_TRUE(WriteWholeFile(stick_ + "/a.tel", "A\n"));
    ASSERT_TRUE(WriteWholeFile(stick_ + "/sub/b.prg", "B\n"));
  }
  // Returns "<missing>" rather than an empty string, so a file that was never written back is not
  // mistaken for one written back empty.
  std::string StickFile(const std::string& name) {
    std::string text;
    return ReadWholeFile(stick_ + "/" + name, &text) ? text : "<missing>";
  }
  std::string stick_;
};

TEST_F(UsbStickTest, MountShowsTheFilesAndUmountWritesChangesBack) {
  std::string error;
  // Before anything is plugged, /dev/sda1 does not exist, so the emulated mount has to fail.
  EXPECT_NE(plat::System("mount -t auto /dev/sda1 /mnt"), 0);  // no stick yet
  ASSERT_EQ(PlugUsbStick(board(), stick_, &error), 0) << error;
  struct stat st;
  EXPECT_EQ(::stat(HostPath("/dev/sda1").c_str(), &st), 0);
  EXPECT_TRUE(IsDirectory(HostPath("/sys/bus/usb/devices/1-1")));
  // The board has a single stick socket, so a second plug is refused while the first stick is
  // still in.
  EXPECT_NE(PlugUsbStick(board(), stick_, &error), 0);  // one socket

  ASSERT_EQ(plat::System("mount -t auto /dev/sda1 /mnt"), 0);
  EXPECT_TRUE(GetUsbStick(board()).mounted);
  EXPECT_EQ(ReadFile("/mnt/a.tel"), "A\n");
  EXPECT_EQ(ReadFile("/mnt/sub/b.prg"), "B\n");
  // Mounting a stick that is already mounted gives the same failure status as umount on an empty
  // /mnt further down.
  EXPECT_EQ(plat::System("mount -t auto /dev/sda1 /mnt"), kMountFailed);

  WriteFile("/mnt/a.tel", "changed\n");
  WriteFile("/mnt/new.conf", "new\n");
  // umount copies the mounted tree back into the host folder: a changed file, a new file and an
  // untouched nested file all have to arrive there.
  ASSERT_EQ(plat::System("umount /mnt"), 0);
  EXPECT_FALSE(GetUsbStick(board()).mounted);
  EXPECT_EQ(StickFile("a.tel"), "changed\n");
  EXPECT_EQ(StickFile("new.conf"), "new\n");
  EXPECT_EQ(StickFile("sub/b.prg"), "B\n");
  // The copied files are removed from /mnt, but the directory itself stays, so the stick can be
  // mounted there again.
  EXPECT_FALSE(Exists(HostPath("/mnt/a.tel")));
  EXPECT_TRUE(IsDirectory(HostPath("/mnt")));
  EXPECT_EQ(plat::System("umount /mnt"), kMountFailed);

  // Other mounts only go into the journal.
  EXPECT_EQ(plat::System("mount -t proc proc /proc"), 0);
}

// Pulling a mounted stick first writes its contents back, then removes the device node and the
// mounted files. Once the socket is empty, a second pull fails.
TEST_F(UsbStickTest, PullingAMountedStickWritesItBackFirst) {
  std::string error;
  ASSERT_EQ(PlugUsbStick(board(), stick_, &error), 0) << error;
  ASSERT_EQ(MountUsbStick(board(), &error), 0) << error;
  WriteFile("/mnt/copied.txt", "x\n");
  ASSERT_EQ(PullUsbStick(board(), &error), 0) << error;
  EXPECT_EQ(StickFile("copied.txt"), "x\n");
  EXPECT_FALSE(Exists(HostPath("/dev/sda1")));
  EXPECT_FALSE(Exists(HostPath("/mnt/copied.txt")));
  EXPECT_FALSE(GetUsbStick(board()).plugged);
  EXPECT_NE(PullUsbStick(board(), &error), 0);
}

// A symlink on the stick that points outside it is not shown under /mnt. A file the device writes
// under the same name must not be followed through the link when the stick is unmounted, so the
// outside file keeps its text.
TEST_F(UsbStickTest, LinksOnTheStickNeverLeadOutOfIt) {
  const std::string outside = Root() + "/outside.txt";
  ASSERT_TRUE(WriteWholeFile(outside, "untouched\n"));
  ASSERT_EQ(::symlink(outside.c_str(), (stick_ + "/link.txt").c_str()), 0);
  std::string error;
  ASSERT_EQ(PlugUsbStick(board(), stick_, &error), 0) << error;
  ASSERT_EQ(MountUsbStick(board(), &error), 0) << error;
  EXPECT_FALSE(Exists(HostPath("/mnt/link.txt")));
  WriteFile("/mnt/link.txt", "written by the device\n");
  ASSERT_EQ(UnmountUsbStick(board(), &error), 0) << error;
  std::string text;
  ASSERT_TRUE(ReadWholeFile(outside, &text));
  EXPECT_EQ(text, "untouched\n");
}

// Exit codes seen here: 0 for a report or a successful plug or pull, 1 when a known subcommand
// fails (missing folder, nothing to pull), and 2 for a subcommand that does not exist.
TEST_F(UsbStickTest, OrbsimPlugsAndPulls) {
  auto run = [](const std::string& arguments, std::string* output) { return RunOrbsim(arguments, output); };
  std::string out;
  EXPECT_EQ(run("usb", &out), 0);
  EXPECT_EQ(out, "usb: no stick\n");
  EXPECT_EQ(run("usb plug " + stick_, &out), 0) << out;
  EXPECT_NE(out.find("usb: stick "), std::string::npos);
  EXPECT_TRUE(GetUsbStick(board()).plugged);
  EXPECT_EQ(run("usb plug /nonexistent-folder", &out), 1);
  EXPECT_EQ(run("usb pull", &out), 0) << out;
  EXPECT_EQ(out, "usb: no stick\n");
  EXPECT_EQ(run("usb pull", &out), 1);
  EXPECT_EQ(run("usb eject", &out), 2);
}

}  // namespace
}  // namespace sim
