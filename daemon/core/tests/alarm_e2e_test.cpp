// An alarm through the running daemon: the power-fail input GPIO 58 read as
// 0 sets alarm 2 in OFS_ALSTATE_ALARMS and writes an "Alarm 02 set:" line to
// the alarm log; read as 1 again it clears both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "daemon/core/tests/daemon_process.h"
#include "shared_data/data_offsets.h"

namespace e2e {
namespace {

using AlarmE2ETest = DaemonTest;

constexpr const char* kAlarmLog = "/var/log/orberror.log";

TEST_F(AlarmE2ETest, PowerFailInputSetsAndClearsAlarm2) {
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  // The start event has been logged both ways: the scan is running.
  ASSERT_TRUE(WaitUntil([&] { return DeviceFileHolds(kAlarmLog, "Alarm 00 clear:"); }))
      << DeviceFile(kAlarmLog);

  auto alarm2 = [&] {
    uint8_t alarms[8] = {};
    CConfigData* area = Area();
    if (area != nullptr) area->GetConfigData(OFS_ALSTATE_ALARMS, alarms, sizeof(alarms));
    return (alarms[0] & 0x04) != 0;
  };
  EXPECT_FALSE(alarm2());

  WriteFile("/sys/class/gpio/gpio58/value", "0\n");
  EXPECT_TRUE(WaitUntil(alarm2));
  EXPECT_TRUE(WaitUntil([&] { return DeviceFileHolds(kAlarmLog, "Alarm 02 set:   \"Power fail input 1"); }))
      << DeviceFile(kAlarmLog);

  WriteFile("/sys/class/gpio/gpio58/value", "1\n");
  EXPECT_TRUE(WaitUntil([&] { return !alarm2(); }));
  EXPECT_TRUE(WaitUntil([&] { return DeviceFileHolds(kAlarmLog, "Alarm 02 clear: \"Power fail input 1"); }))
      << DeviceFile(kAlarmLog);
  EXPECT_TRUE(daemon().Running());
}

}  // namespace
}  // namespace e2e
