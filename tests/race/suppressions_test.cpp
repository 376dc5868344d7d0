// The race test's suppressions: reports that come only from the Shared data
// area's semaphore, which ThreadSanitizer cannot see, are left out; any other
// race is still reported. The probe program makes both happen.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shared_data/tests/ipc_fixture.h"
#include "sim/testing/sim_root.h"
#include "tests/race/tsan_log.h"

namespace race {
namespace {

// A device root for the report files and IPC keys of its own for the area.
class SuppressionsTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    keys_.Begin();
  }
  void TearDown() override {
    keys_.End();
    sim::SimRootTest::TearDown();
  }

  // Runs the probe with the options; its exit status and output.
  static int RunProbe(const std::string& scenario, const std::string& options, std::string* output) {
    const std::string command =
        "TSAN_OPTIONS='" + options + "' " + ORB_RACE_PROBE_PATH + " " + scenario + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output->append(buf, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  shmtest::IpcKeys keys_;
};

TEST_F(SuppressionsTest, OnlyTheSemaphoreGuardedAreaIsLeftOut) {
  constexpr int kReportedStatus = 66;  // the exitcode of TsanOptions
  const struct Case {
    const char* scenario;
    bool reported;
  } kCases[] = {
      {"area", false},
      {"plain", true},
  };
  for (const Case& c : kCases) {
    const std::string log_prefix = Root() + "/" + c.scenario;
    std::string output;
    const int status = RunProbe(c.scenario, TsanOptions(log_prefix, ORB_TSAN_SUPPRESSIONS), &output);
    const std::string reports = ReadTsanLogs(log_prefix);
    EXPECT_NE(reports.find(kTsanRunning), std::string::npos) << c.scenario << "\n" << output;
    EXPECT_EQ(reports.find(kTsanWarning) != std::string::npos, c.reported)
        << c.scenario << "\n" << reports;
    EXPECT_EQ(status, c.reported ? kReportedStatus : 0) << c.scenario << "\n" << output;
  }
}

}  // namespace
}  // namespace race
