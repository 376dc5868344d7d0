// The test fixture of a fresh simulated device root.
#include "sim/testing/sim_root.h"

#include <stdlib.h>

#include <cstdlib>
#include <vector>

#include "sim/root/file_util.h"
#include "sim/root/root_init.h"
#include "sim/root/sim_backend.h"

namespace sim {
namespace {

// The value of ORB_ROOT before the first test, restored after each.
struct SavedEnvironment {
  // Kept apart from root because an unset variable and an empty one are restored differently.
  bool had_root = false;
  std::string root;
};

SavedEnvironment& Saved() {
  static SavedEnvironment saved;
  return saved;
}

}  // namespace

void SimRootTest::SetUp() {
  // Read anew on each SetUp, before this test sets its own root.
  const char* previous_root = std::getenv("ORB_ROOT");
  Saved().had_root = previous_root != nullptr;
  Saved().root = previous_root != nullptr ? previous_root : "";

  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the XXXXXX.
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                        "/orbsim-test-XXXXXX";
  // mkdtemp rewrites the template in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // A failed ASSERT returns from SetUp, leaving root_ empty, so TearDown removes nothing.
  ASSERT_NE(::mkdtemp(name.data()), nullptr) << "cannot create a temporary device root";
  root_ = name.data();
  ASSERT_EQ(InitRoot(root_), 0);
  board_ = std::make_unique<Board>(root_);
  ::setenv("ORB_ROOT", root_.c_str(), 1);
  previous_ = plat::Install(MakeSimBackend(root_));
}

void SimRootTest::TearDown() {
  // The earlier backend goes back first. The board is then released before its tree is deleted.
  plat::Install(std::move(previous_));
  if (Saved().had_root) {
    ::setenv("ORB_ROOT", Saved().root.c_str(), 1);
  } else {
    ::unsetenv("ORB_ROOT");
  }
  board_.reset();
  if (!root_.empty()) RemoveTree(root_);
}

void SimRootTest::WriteFile(const std::string& device_path, const std::string& content) const {
  ASSERT_TRUE(WriteWholeFile(HostPath(device_path), content)) << device_path;
}

std::string SimRootTest::ReadFile(const std::string& device_path) const {
  std::string content;
  // EXPECT rather than ASSERT, so a missing file gives empty content and the test goes on.
  EXPECT_TRUE(ReadWholeFile(HostPath(device_path), &content)) << device_path;
  return content;
}

}  // namespace sim
