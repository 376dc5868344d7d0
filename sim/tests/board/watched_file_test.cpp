// Small device files read in every cycle and written from outside: what a
// read returns after every kind of change to the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "sim/board/watched_file.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

class WatchedFileTest : public SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    path_ = Root() + "/sample";
    ASSERT_TRUE(WriteWholeFile(path_, "1\n"));
  }
  std::string Read() {
    std::string content;
    EXPECT_TRUE(ReadWatchedFile(path_, &content)) << errno;
    return content;
  }
  std::string path_;
};

TEST_F(WatchedFileTest, ChangesFromOutsideAreSeenByTheNextRead) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
    const char* expected;
  } const kCases[] = {
      {"rewritten with the same length", [](const std::string& p) { WriteWholeFile(p, "0\n"); }, "0\n"},
      {"rewritten shorter", [](const std::string& p) { WriteWholeFile(p, "0"); }, "0"},
      {"replaced by a new file", [](const std::string& p) { WriteFileAtomic(p, "7\n"); }, "7\n"},
      {"emptied", [](const std::string& p) { WriteWholeFile(p, ""); }, ""},
      {"renamed away, another put in its place",
       [](const std::string& p) {
         ::rename(p.c_str(), (p + ".old").c_str());
         WriteWholeFile(p, "9\n");
       },
       "9\n"},
  };
  for (const Case& c : kCases) {
    ASSERT_TRUE(WriteWholeFile(path_, "1\n"));
    EXPECT_EQ(Read(), "1\n") << c.what;
    EXPECT_EQ(Read(), "1\n") << c.what;  // now from what the process knows
    c.change(path_);
    EXPECT_EQ(Read(), c.expected) << c.what;
  }
}

// Writes in quick succession (within one tick of the file clock, so with the
// same file times) are each seen.
TEST_F(WatchedFileTest, QuickChangesAreEachSeen) {
  for (int i = 0; i < 50; ++i) {
    const std::string content = std::to_string(i % 10) + "\n";
    ASSERT_TRUE(WriteWholeFile(path_, content));
    ASSERT_EQ(Read(), content) << i;
  }
}

TEST_F(WatchedFileTest, MissingFileFailsLikeAnOpen) {
  ASSERT_EQ(Read(), "1\n");
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  std::string content;
  errno = 0;
  EXPECT_FALSE(ReadWatchedFile(path_, &content));
  EXPECT_EQ(errno, ENOENT);
  int error = 0;
  EXPECT_EQ(OpenWatchedFile(path_, &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  ASSERT_TRUE(WriteWholeFile(path_, "0\n"));  // there again
  EXPECT_EQ(Read(), "0\n");
}

TEST_F(WatchedFileTest, WritesChangeTheFileInPlaceForEveryReader) {
  struct stat before;
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(WriteWatchedFile(path_, "0\n"));
  std::string plain;
  ASSERT_TRUE(ReadWholeFile(path_, &plain));
  EXPECT_EQ(plain, "0\n");
  EXPECT_EQ(Read(), "0\n");
  struct stat after;
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // no new file

  // A longer content left from outside is cut to the new one.
  ASSERT_TRUE(WriteWholeFile(path_, "1\n\n\n"));
  ASSERT_TRUE(WriteWatchedFile(path_, "1\n"));
  ASSERT_TRUE(ReadWholeFile(path_, &plain));
  EXPECT_EQ(plain, "1\n");

  // After the file was replaced, a write goes to the new file.
  ASSERT_TRUE(WriteFileAtomic(path_, "5\n"));
  ASSERT_TRUE(WriteWatchedFile(path_, "6\n"));
  ASSERT_TRUE(ReadWholeFile(path_, &plain));
  EXPECT_EQ(plain, "6\n");
  EXPECT_EQ(Read(), "6\n");

  // A missing file is made.
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  ASSERT_TRUE(WriteWatchedFile(path_, "3\n"));
  EXPECT_EQ(Read(), "3\n");
}

// A forked child reads and writes with a cache of its own; the parent still
// learns of every change.
TEST_F(WatchedFileTest, ForkedChildLeavesTheParentsViewIntact) {
  ASSERT_EQ(Read(), "1\n");
  ASSERT_TRUE(WriteWholeFile(path_, "2\n"));  // reported to the parent's cache
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string content;
    bool ok = ReadWatchedFile(path_, &content) && content == "2\n" &&
              WriteWatchedFile(path_, "3\n") && ReadWatchedFile(path_, &content) && content == "3\n";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Read(), "3\n");
}

TEST_F(WatchedFileTest, DeviceReadsTheContentAtItsOpen) {
  int error = -1;
  std::unique_ptr<Device> file = OpenWatchedFile(path_, &error);
  ASSERT_TRUE(file);
  EXPECT_EQ(error, 0);
  char buf[4] = {};
  EXPECT_EQ(file->Read(buf, 1), 1);
  EXPECT_EQ(file->Read(buf + 1, 3), 1);
  EXPECT_EQ(std::string(buf), "1\n");
  EXPECT_EQ(file->Read(buf, 3), 0);
  EXPECT_EQ(file->Write("0", 1), -1);  // read-only
}

}  // namespace
}  // namespace sim
