// The hardware watchdog: arming, feeding, time-out, recorded expiries.
#include <gtest/gtest.h>
#include <linux/watchdog.h>
#include <unistd.h>

#include "sim/tests/board/device_test_util.h"
#include "sim/board/watchdog.h"

namespace sim {
namespace {

// SetTimeout passes the address of its own copy of seconds, which stays valid for the whole ioctl
// call.
class WatchdogTest : public DeviceTest {
 protected:
  int SetTimeout(Device& wd, int seconds) {
    return wd.Ioctl(WDIOC_SETTIMEOUT, reinterpret_cast<uintptr_t>(&seconds));
  }
};

TEST_F(WatchdogTest, OpenArmsAndWritesFeed) {
  EXPECT_FALSE(WatchdogStatus(board()).armed);
  std::unique_ptr<Device> wd = Open("/dev/watchdog", O_WRONLY);
  ASSERT_EQ(SetTimeout(*wd, 5), 0);
  int timeout = 0;
  ASSERT_EQ(wd->Ioctl(WDIOC_GETTIMEOUT, reinterpret_cast<uintptr_t>(&timeout)), 0);
  EXPECT_EQ(timeout, 5);
  const char zero = 0;
  // Each written byte and each WDIOC_KEEPALIVE counts as one feed: two writes plus one keepalive
  // make the 3 feeds checked below.
  EXPECT_EQ(wd->Write(&zero, 1), 1);
  EXPECT_EQ(wd->Write(&zero, 1), 1);
  EXPECT_EQ(wd->Ioctl(WDIOC_KEEPALIVE, 0), 0);
  WatchdogInfo info = WatchdogStatus(board());
  EXPECT_TRUE(info.armed);
  EXPECT_EQ(info.timeout, 5);
  EXPECT_EQ(info.feeds, 3u);
  EXPECT_EQ(info.expiries, 0u);
  EXPECT_FALSE(info.overdue);
  // A timeout of zero is refused with EINVAL.
  EXPECT_EQ(SetTimeout(*wd, 0), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(WatchdogTest, ExpiryIsRecordedOnceAndCloseDoesNotDisarm) {
  {
    std::unique_ptr<Device> wd = Open("/dev/watchdog", O_WRONLY);
    ASSERT_EQ(SetTimeout(*wd, 1), 0);
  }  // closed without any magic: stays armed
  ::usleep(1200000);
  WatchdogInfo info = WatchdogStatus(board());
  EXPECT_TRUE(info.armed);
  EXPECT_TRUE(info.overdue);
  EXPECT_EQ(info.expiries, 1u);
  EXPECT_TRUE(EventLogged("watchdog expired"));
  // Reading the status again does not count the same overdue period a second time.
  EXPECT_EQ(WatchdogStatus(board()).expiries, 1u);  // the same period counts once

  // Opening the device again restarts the timer, clearing overdue but keeping the count of
  // expiries.
  std::unique_ptr<Device> wd = Open("/dev/watchdog", O_WRONLY);  // restarts the timer
  info = WatchdogStatus(board());
  EXPECT_FALSE(info.overdue);
  EXPECT_EQ(info.expiries, 1u);
}

}  // namespace
}  // namespace sim
