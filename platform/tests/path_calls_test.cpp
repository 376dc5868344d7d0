// The program calls map device paths into the device root and pick the backend.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/io.h"
#include "sim/testing/sim_root.h"

namespace {

class PathCallsTest : public sim::SimRootTest {};

// Writing through Fopen must land in the file under the root that ReadFile reads back.
TEST_F(PathCallsTest, FileCallsActUnderTheRoot) {
  FILE* f = plat::Fopen("/etc/probe.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("hello", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile("/etc/probe.txt"), "hello");

  ASSERT_EQ(plat::Rename("/etc/probe.txt", "/tmp/moved.txt"), 0);
  struct stat st;
  // After the rename the old path fails with -1, and the new one holds the five bytes of "hello".
  EXPECT_EQ(plat::Stat("/etc/probe.txt", &st), -1);
  ASSERT_EQ(plat::Stat("/tmp/moved.txt", &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(plat::Access("/tmp/moved.txt", R_OK), 0);
  EXPECT_EQ(plat::Unlink("/tmp/moved.txt"), 0);
  // The host's own access on the mapped path confirms that Unlink removed the file under the root.
  EXPECT_NE(::access(HostPath("/tmp/moved.txt").c_str(), F_OK), 0);

  ASSERT_EQ(plat::Mkdir("/var/local/orb/sub", 0755), 0);
  // mkdir makes one level only, so /var/local/orb must already exist under the root.
  EXPECT_EQ(::stat((Root() + "/var/local/orb/sub").c_str(), &st), 0);
}

TEST_F(PathCallsTest, DescriptorCallsActUnderTheRoot) {
  int fd = plat::Open("/ram/probe", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(plat::Write(fd, "abc", 3), 3);
  EXPECT_EQ(plat::Close(fd), 0);
  fd = plat::Open("/ram/probe", O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  // Reading up to 8 bytes returns the 3 written. buf starts zeroed, so the comparison as a string
  // is valid.
  EXPECT_EQ(plat::Read(fd, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  plat::Close(fd);
}

TEST_F(PathCallsTest, HostSharedNodesAreNotMapped) {
  // /dev/null is left as is while /etc paths go under the root, so writing to it reaches the
  // host's node.
  EXPECT_EQ(plat::MapPath("/dev/null"), "/dev/null");
  EXPECT_EQ(plat::MapPath("/etc/orb7710.conf"), Root() + "/etc/orb7710.conf");
  int fd = plat::Open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(plat::Write(fd, "x", 1), 1);
  plat::Close(fd);
}

// Restores the environment and the backend a selection test changed.
class BackendSelectionTest : public ::testing::Test {
 protected:
  // The value of ORB_ROOT and whether it was set are saved separately, so TearDown can unset it
  // again. Install(nullptr) removes the backend so Init must select anew; the previous one is kept
  // for TearDown.
  void SetUp() override {
    const char* root = std::getenv("ORB_ROOT");
    if (root != nullptr) saved_root_ = root;
    had_root_ = root != nullptr;
    saved_ = plat::Install(nullptr);
  }
  void TearDown() override {
    if (had_root_) {
      setenv("ORB_ROOT", saved_root_.c_str(), 1);
    } else {
      unsetenv("ORB_ROOT");
    }
    plat::Install(std::move(saved_));
  }

 private:
  std::string saved_root_;
  bool had_root_ = false;
  std::unique_ptr<plat::Backend> saved_;
};

TEST_F(BackendSelectionTest, OrbRootSelectsTheSimulatedBoard) {
  char dir[] = "/tmp/orbsel.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("ORB_ROOT", dir, 1);
  char name[] = "test";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(plat::Init(1, argv));
  EXPECT_EQ(plat::Current().name, "sim");
  EXPECT_EQ(plat::MapPath("/etc/x"), std::string(dir) + "/etc/x");
  // The simulated backend is dropped before rm -rf deletes its root.
  plat::Install(nullptr);
  std::string cmd = std::string("rm -rf ") + dir;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(BackendSelectionTest, NoRootAndNoBoardSelectsNothing) {
  unsetenv("ORB_ROOT");
  // On a board the Linux backend would be chosen, so this case is skipped there.
  if (::access("/lib/modules/orb7710mod.ko", F_OK) == 0) GTEST_SKIP() << "this is a board";
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // Init returns false because selection yields no backend.
  EXPECT_FALSE(plat::Init(1, argv));
}

}  // namespace
