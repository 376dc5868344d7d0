// The time set by hand through the Shared data area with a date the
// device's time_t cannot hold: refused, never applied as a difference to
// 1969. Where time_t has 64 bits the same date is taken.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>

#include "daemon/config/config_handover.h"
#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/daemon_state.h"
#include "platform/clock.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/utc_calendar.h"

namespace cfgtest {
namespace {

using ManualTimeRangeTest = ConfigureTest;

TEST_F(ManualTimeRangeTest, DateBeyondTheTimeTIsRefused) {
  SetText(OFS_MANTIME_UTC, "12:00:00 01.06.40", 20);
  SetByte(OFS_MANTIME_CHANGED, 1);
  Pass();
  EXPECT_EQ(Byte(OFS_MANTIME_CHANGED), 0);
  const timeval diff = stManualTimeDiff.Get();
  if (sizeof(time_t) < 8) {
    EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_MANUAL_TIME));
    EXPECT_EQ(diff.tv_sec, 0);
    EXPECT_NE(LogPos("ERROR: P_Configure: invalid manual time"), std::string::npos) << Log();
  } else {
    EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_MANUAL_TIME));
    timeval now;
    plat::GetTimeOfDay(&now);
    const int64_t expected = DaysFromCivil(2040, 6, 1) * 86400 + 12 * 3600 - now.tv_sec;
    EXPECT_GE(diff.tv_sec, expected - 5);
    EXPECT_LE(diff.tv_sec, expected);
  }
}

}  // namespace
}  // namespace cfgtest
