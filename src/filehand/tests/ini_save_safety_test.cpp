// A save of the configuration file never leaves it half written: not when
// the saving process dies in the middle, not when a save fails.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/io.h"
#include "sim/testing/sim_root.h"
#include "src/filehand/mini.h"
#include "src/filehand/tests/ini_text.h"

namespace {

using filehand_test::IniText;

constexpr const char* kConf = "/etc/orb7710.conf";
constexpr int kEntries = 4000;  // about 100 KB: a save takes many writes

// A large configuration; tag makes the values of two of them differ.
ListStruct* LargeIni(const std::string& tag) {
  ListStruct* ini = NewIniFile();
  for (int i = 0; i < kEntries; ++i) {
    std::string section = "section" + std::to_string(i / 100);
    std::string key = "key" + std::to_string(i);
    std::string value = tag + std::to_string(i) + " some padding text";
    EXPECT_TRUE(UpdateIniFile(ini, section.c_str(), key.c_str(), value.c_str()));
  }
  return ini;
}

// Runs body in a child process and returns its exit status (-1 if killed).
template <typename Body>
int InChild(Body body) {
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class IniSaveSafetyTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    plat::Mkdir("/etc", 0755);
    old_ = LargeIni("old");
    new_ = LargeIni("new");
    oldText_ = IniText(old_);
    newText_ = IniText(new_);
    ASSERT_NE(oldText_, newText_);
    ASSERT_TRUE(SaveIniFile(old_, kConf));
    ASSERT_EQ(ReadFile(kConf), oldText_);
  }
  void TearDown() override {
    chmod(HostPath("/etc").c_str(), 0755);
    DisposeIniFile(old_);
    DisposeIniFile(new_);
    sim::SimRootTest::TearDown();
  }

  // Names in the device's /etc.
  std::set<std::string> EtcNames() {
    std::set<std::string> names;
    DIR* dir = plat::Opendir("/etc");
    while (dirent* e = dir != nullptr ? readdir(dir) : nullptr) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    if (dir != nullptr) closedir(dir);
    return names;
  }

  // The file is complete: exactly the old or the new configuration, and it
  // loads with every entry.
  void ExpectOldOrNew() {
    std::string onDisk = ReadFile(kConf);
    EXPECT_TRUE(onDisk == oldText_ || onDisk == newText_)
        << "file of " << onDisk.size() << " bytes is neither old (" << oldText_.size()
        << ") nor new (" << newText_.size() << ")";
    ListStruct* loaded = NewIniFileFromDisk(kConf);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(IniFileEntryCount(loaded), kEntries);
    DisposeIniFile(loaded);
  }

  ListStruct* old_ = nullptr;
  ListStruct* new_ = nullptr;
  std::string oldText_;
  std::string newText_;
};

TEST_F(IniSaveSafetyTest, SaverKilledAtAnyMomentLeavesOldOrNewFile) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fflush(nullptr);
    pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      for (;;) {
        SaveIniFile(new_, kConf);
        SaveIniFile(old_, kConf);
      }
    }
    // Varying delays put the kill at different points of a save.
    usleep(static_cast<useconds_t>(1000 + round * 2700));
    ASSERT_EQ(kill(saver, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    ExpectOldOrNew();
  }
  // A new file left by a killed saver does not hinder the next save.
  ASSERT_TRUE(SaveIniFile(new_, kConf));
  EXPECT_EQ(ReadFile(kConf), newText_);
}

TEST_F(IniSaveSafetyTest, FailedWriteKeepsOldFile) {
  // The file size limit makes the writes of the large new file fail.
  const std::set<std::string> before = EtcNames();
  int result = InChild([this] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return SaveIniFile(new_, kConf) ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(kConf), oldText_);
  EXPECT_EQ(EtcNames(), before);
}

TEST_F(IniSaveSafetyTest, ReadOnlyDirectoryFailsAndKeepsOldFile) {
  // Root may write anywhere; the save then runs as an unprivileged user.
  const std::set<std::string> before = EtcNames();
  ASSERT_EQ(chmod(Root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(HostPath("/etc").c_str(), 0555), 0);
  ASSERT_EQ(chmod(HostPath(kConf).c_str(), 0666), 0);
  int result = InChild([this] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
    FILE* old = plat::Fopen(kConf, "r+");  // the file itself is writable
    if (old == nullptr) return 2;
    fclose(old);
    return SaveIniFile(new_, kConf) ? 1 : 0;
  });
  if (result == 3) GTEST_SKIP() << "cannot run the save as an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(kConf), oldText_);
  EXPECT_EQ(EtcNames(), before);
}

TEST_F(IniSaveSafetyTest, FailedRenameRemovesNewFile) {
  ASSERT_EQ(plat::Mkdir("/etc/occupied", 0755), 0);
  ASSERT_EQ(plat::Mkdir("/etc/occupied/inside", 0755), 0);
  const std::set<std::string> before = EtcNames();
  EXPECT_FALSE(SaveIniFile(new_, "/etc/occupied"));
  EXPECT_EQ(EtcNames(), before);
  EXPECT_FALSE(SaveIniFile(new_, "/nosuchdir/orb7710.conf"));
  EXPECT_EQ(ReadFile(kConf), oldText_);
}

}  // namespace
