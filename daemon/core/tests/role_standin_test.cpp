// The stand-in for the redundancy roles on the simulated board.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "daemon/core/daemon_state.h"
#include "daemon/core/role_standin.h"
#include "sim/testing/sim_root.h"

namespace {

class RoleStandinTest : public sim::SimRootTest {
 protected:
  void TearDown() override {
    // lORBState is a process-wide atomic that every case overwrites, so it goes back to 0 here;
    // otherwise the next test would start with the role bits of the last case.
    lORBState.store(0);
    sim::SimRootTest::TearDown();
  }
};

// One case: the text written to SIM_ROLE_FILE, the state before the call, the state expected after
// it, and what ApplySimulatedRole should return.
struct RoleCase {
  const char* file;      // nullptr: no file
  uint32_t before;
  uint32_t after;
  bool applied;          // the file overrides the election
};

TEST_F(RoleStandinTest, TheFileSetsTheRoleBits) {
  const uint32_t master = ORB_STATE_RED_MASTER;
  const uint32_t slave = ORB_STATE_RED_SLAVE;
  const uint32_t other = ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET;
  // Only the two role bits ever change. "master" turns other|slave into other|master, "none"
  // clears both, and a trailing newline makes no difference. An unknown word or an empty file
  // counts as applied but keeps the bits.
  const RoleCase cases[] = {
      {"master\n", other | slave, other | master, true},
      {"slave", other | master, other | slave, true},
      {"none\n", other | master, other, true},
      {"none", other | slave, other, true},
      {"boss\n", other | slave, other | slave, true},  // unknown word: unchanged
      {"", other | master, other | master, true},
      {nullptr, other | slave, other | slave, false},
  };
  for (const RoleCase& c : cases) {
    const std::string name = c.file != nullptr ? c.file : "(none)";
    if (c.file != nullptr) {
      WriteFile(SIM_ROLE_FILE, c.file);
    } else {
      std::remove(HostPath(SIM_ROLE_FILE).c_str());
    }
    lORBState.store(c.before);
    EXPECT_EQ(ApplySimulatedRole(), c.applied) << name;
    EXPECT_EQ(lORBState.load(), c.after) << name;
  }
}

}  // namespace
