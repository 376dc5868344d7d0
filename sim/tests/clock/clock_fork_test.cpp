// Processes forked from one that has the device clock mapped change it
// together with their parent: every change is made whole and none is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "sim/clock/clock_state.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

class ClockForkTest : public SimRootTest {};

TEST_F(ClockForkTest, ForkedWritersExcludeEachOther) {
  ClockState clock(Root() + "/shared-clock");
  ASSERT_TRUE(clock.Shared());
  clock.Update([](ClockParams& params) { params.set_freq = 0; });
  constexpr int kChildren = 3;
  constexpr int64_t kIncrements = 3000;
  auto count = [&clock] {
    for (int64_t i = 0; i < kIncrements; ++i) {
      clock.Update([](ClockParams& params) { params.set_freq += 1; });
    }
  };
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      count();
      ::_exit(0);
    }
    children.push_back(pid);
  }
  count();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(clock.Load().set_freq, (kChildren + 1) * kIncrements);
}

}  // namespace
}  // namespace sim
