/*
 * Builds on ConfigTest: it clears the daemon's global words, installs the device scripts under the
 * root, writes the ORB factory configuration there, opens it and publishes it into the area with
 * FillConfigData. Each test then changes area fields and calls Pass, which runs one
 * ProcessConfigRequests over `state_`. That state is reset in SetUp and carried from pass to pass
 * within a test.
 */
#include "daemon/config/tests/configure_fixture.h"

#include "daemon/config/config_handover.h"
#include "daemon/config/config_requests.h"
#include "daemon/config/configuration.h"
#include "daemon/config/factory_config.h"
#include "daemon/core/daemon_state.h"
#include "install/scripts.h"
#include "shared_data/config_data.h"
#include "sim/root/file_util.h"

namespace cfgtest {

namespace {

// These globals are process-wide, so they are cleared both before and after each test. Otherwise
// one test's flags and commands would leak into the next.
void ResetDaemonWords() {
  lORBState = 0;
  lConfigChanged = 0;
  byDisplayCmd = 0;
  byButton = 0;
  nSendEmptyTZTable = 0;
  stManualTimeDiff.Set(timeval{0, 0});
}

}  // namespace

void ConfigureTest::SetUp() {
  ConfigTest::SetUp();
  if (HasFatalFailure()) return;
  ResetDaemonWords();
  ASSERT_EQ(install::InstallScripts(Root()), 0);
  ASSERT_EQ(WriteFactoryConfig(Root().c_str(), true), 0);
  ASSERT_EQ(OpenConfigFile(), 0);
  FillConfigData();
  state_ = tstConfigureState();
}

void ConfigureTest::TearDown() {
  ResetDaemonWords();
  ConfigTest::TearDown();
}

void ConfigureTest::Pass() { ProcessConfigRequests(state_); }

void ConfigureTest::SetByte(int32_t offset, uint8_t value) { Area().SetConfigByte(offset, value); }

void ConfigureTest::SetText(int32_t offset, const std::string& text, int32_t length) {
  Area().SetConfigString(offset, text.c_str(), length);
}

std::string ConfigureTest::Log() const {
  std::string text;
  sim::ReadWholeFile(HostPath("/var/log/orb.log"), &text);
  return text;
}

size_t ConfigureTest::LogPos(const std::string& text) const { return Log().find(text); }

// The journal lives in the simulated board's state directory, not under the device root.
std::string ConfigureTest::Journal() {
  std::string text;
  sim::ReadWholeFile(board().StatePath("journal.log"), &text);
  return text;
}

}  // namespace cfgtest
