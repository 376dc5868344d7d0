// Shared fixture of the alarm and supervision tests: a fresh simulated
// device root with its installation data (language files, season tables,
// factory configuration), the daemon's process-wide state back at its
// start values, and optionally a Shared data area under keys of the test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "daemon/config/config_file.h"
#include "daemon/core/alarm_fifo.h"
#include "daemon/core/alarm_scan.h"
#include "daemon/core/alarms.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/core/language_table.h"
#include "daemon/core/threads.h"
#include "install/install_data.h"
#include "shared_data/config_data.h"
#include "shared_data/tests/ipc_fixture.h"
#include "sim/testing/sim_root.h"

namespace ctltest {

using AreaKeys = shmtest::IpcKeys;

inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

class ControlTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    lORBState = 0;
    lConfigChanged = 0;
    bControlActive = false;
    bStopRequest = false;
    nWatchdogHandle = -1;
    stGenConfig = tstGenConfig{};
    byAlarmState = 0;
    ClearAllAlarms(stAlarm);
    ResetAlarmImage();
    InitMsgFifo(&stAlarmInfoMail);
    InitMsgFifo(&stAlarmInfoTrap);
    ResetWatchdogCounters();
  }

  void TearDown() override {
    ClearAlarmMSG(&stAlarmInfoMail);
    ClearAlarmMSG(&stAlarmInfoTrap);
    ClearMenuTables();
    CloseConfigFile();
    if (poConfigData != nullptr) {
      delete poConfigData;
      poConfigData = nullptr;
      keys_.End();
    }
    sim::SimRootTest::TearDown();
  }

  // Creates the Shared data area as the daemon does.
  void CreateArea() {
    keys_.Begin();
    poConfigData = new CConfigData;
    ASSERT_TRUE(poConfigData->CreateConfigDataBuffer(true));
  }

  static void ResetWatchdogCounters() {
    for (const tstThreadEntry& entry : astThreadTable) entry.pnWatchdog->store(0);
  }

  std::string Text(const std::string& device_path) const {
    std::ifstream in(HostPath(device_path));
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  std::string Log() const { return Text("/var/log/orb.log"); }
  std::string AlarmLog() const { return Text("/var/log/orberror.log"); }

  // Messages queued in a queue, emptied.
  static int Drain(tAlarmMSGFifo* fifo) {
    int count = 0;
    while (tAlarmMSG* msg = ReadAlarmMSG(fifo)) {
      FreeAlarmMSG(msg);
      ++count;
    }
    return count;
  }

 private:
  AreaKeys keys_;
};

}  // namespace ctltest
