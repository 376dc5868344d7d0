// Termination signals end the supervision only while it runs; the handler
// notes the log line and the supervision loop writes it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "daemon/core/daemon_state.h"
#include "daemon/core/signals.h"
#include "sim/testing/sim_root.h"

namespace {

class SignalsTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    bControlActive = false;
    bStopRequest = false;
  }
  void TearDown() override {
    bControlActive = false;
    bStopRequest = false;
    sim::SimRootTest::TearDown();
  }
  bool LogHas(const std::string& text) { return ReadFile("/var/log/orb.log").find(text) != std::string::npos; }
};

TEST_F(SignalsTest, TerminationBeforeSupervisionIsIgnored) {
  WriteFile("/var/log/orb.log", "");
  ORBSigHandler(SIGTERM);
  ORBSigHandler(SIGINT);
  LogSignalEvents();
  EXPECT_FALSE(bStopRequest);
  EXPECT_FALSE(LogHas("Signal detected"));
}

TEST_F(SignalsTest, TerminationDuringSupervisionStopsAndIsLoggedByTheLoop) {
  const struct {
    int signal;
    const char* line;
  } cases[] = {
      {SIGTERM, "ORBSigHandler: Term-Signal detected"},
      {SIGQUIT, "ORBSigHandler: Quit-Signal detected"},
      {SIGINT, "ORBSigHandler: Quit-Signal detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFile("/var/log/orb.log", "");
    bControlActive = true;
    bStopRequest = false;
    ORBSigHandler(c.signal);
    EXPECT_FALSE(bControlActive);
    EXPECT_TRUE(bStopRequest);
    EXPECT_FALSE(LogHas(c.line));  // nothing written inside the handler
    LogSignalEvents();
    EXPECT_TRUE(LogHas(c.line));
    WriteFile("/var/log/orb.log", "");
    LogSignalEvents();  // written once
    EXPECT_FALSE(LogHas(c.line));
  }
}

TEST_F(SignalsTest, BrokenPipeIsLoggedAndChangesNothing) {
  bControlActive = true;
  ORBSigHandler(SIGPIPE);
  EXPECT_TRUE(bControlActive);
  EXPECT_FALSE(bStopRequest);
  LogSignalEvents();
  EXPECT_TRUE(LogHas("ORBSigHandler: Signal Network trouble"));
}

}  // namespace
