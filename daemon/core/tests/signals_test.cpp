// Termination signals end the supervision only while it runs; the handler
// notes the log line and the supervision loop writes it. SIGCHLD neither
// waits nor takes a child away from the one who waits for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A child that has ended, and one that still runs (it ends when released,
// or on its own after 30 s should the handler wait for it): in both cases the
// handler returns and the child's status stays with the one who waits for it,
// as system() and the command runner do.
TEST_F(SignalsTest, ChildSignalLeavesTheChildToItsWaiter) {
  for (bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "ended" : "running");
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(30);
      char byte = 0;
      if (!ended && ::read(release[0], &byte, 1) != 1) ::_exit(1);
      ::_exit(7);
    }
    if (ended) {
      siginfo_t info{};
      ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    }
    ORBSigHandler(SIGCHLD);
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    ::close(release[0]);
    ::close(release[1]);
  }
}

}  // namespace
