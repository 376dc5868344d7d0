// The USB stick check of the configuration thread, one check at a time, on
// the simulated board's stick (a folder of the test).
#include <gtest/gtest.h>

#include <string>

#include "daemon/config/config_handover.h"
#include "daemon/config/configuration.h"
#include "daemon/config/tests/configure_fixture.h"
#include "daemon/config/usb_stick.h"
#include "daemon/core/daemon_state.h"
#include "shared_data/data_offsets.h"
#include "sim/root/file_util.h"
#include "sim/root/usb_stick.h"

namespace cfgtest {
namespace {

// Matched with its leading "]" and trailing newline, the way commands appear in Journal(), so only
// a whole command line counts.
constexpr const char* kRemoveLine = "] echo 1 > /sys/bus/usb/devices/1-1/remove\n";

class UsbCheckTest : public ConfigureTest {
 protected:
  void SetUp() override {
    ConfigureTest::SetUp();
    // Plug offers the files of this folder as the stick's contents.
    stick_ = Root() + "/host-stick";
    ASSERT_TRUE(sim::MakeDirs(stick_));
  }

  void Plug() {
    std::string error;
    ASSERT_EQ(sim::PlugUsbStick(board(), stick_, &error), 0) << error;
  }
  void Pull() {
    std::string error;
    ASSERT_EQ(sim::PullUsbStick(board(), &error), 0) << error;
  }
  // One pass of the stick check on the fixture's state, as the configuration thread would run it.
  void Check() { CheckUSBStick(state_); }
  // Plugs the stick and lets the operator confirm it.
  void PlugAndConfirm() {
    Plug();
    Check();
    ASSERT_EQ(state_.byUSBState, USB_STICK_OFFERED);
    ASSERT_EQ(byDisplayCmd.load(), DISPLAY_CMD_USB_CONNECTED);
    byButton = 1;
    Check();
  }
  // The search restarts one character after each hit, so overlapping matches are counted too.
  size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++count;
    return count;
  }

  std::string stick_;
};

TEST_F(UsbCheckTest, NothingHappensWithoutAStick) {
  for (int i = 0; i < 3; ++i) Check();
  EXPECT_EQ(state_.byUSBState, USB_STICK_NONE);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_NONE);
  EXPECT_EQ(Journal().find("mount"), std::string::npos);
}

TEST_F(UsbCheckTest, AnUnconfirmedStickIsLoggedOffAfter120Checks) {
  Plug();
  Check();
  EXPECT_EQ(state_.byUSBState, USB_STICK_OFFERED);
  // The offering check sets the timer, and each later check counts it down by one. After
  // USB_CONFIRM_CHECKS - 1 more checks it is 1, so no remove command has been run yet.
  EXPECT_EQ(state_.nUSBTimer, USB_CONFIRM_CHECKS);
  for (int i = 1; i < USB_CONFIRM_CHECKS; ++i) Check();
  EXPECT_EQ(state_.byUSBState, USB_STICK_OFFERED);
  EXPECT_EQ(Journal().find(kRemoveLine), std::string::npos);
  // This check brings the timer to 0, which logs the stick off without ever mounting it.
  Check();
  EXPECT_EQ(state_.byUSBState, USB_STICK_DONE);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_NORMAL);
  EXPECT_NE(Journal().find(kRemoveLine), std::string::npos);
  EXPECT_EQ(ReadFile("/sys/bus/usb/devices/1-1/remove"), "1\n");
  EXPECT_EQ(Journal().find("mount -t auto"), std::string::npos);

  // Nothing more until the stick is pulled; then the display goes back.
  byDisplayCmd = DISPLAY_CMD_NONE;
  Check();
  EXPECT_EQ(state_.byUSBState, USB_STICK_DONE);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_NONE);
  Pull();
  // Once the stick is absent, the state returns to none and the display is set back to normal.
  Check();
  EXPECT_EQ(state_.byUSBState, USB_STICK_NONE);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_NORMAL);
}

TEST_F(UsbCheckTest, StickWithoutNetworkFileCopiesTheFilesAndReloadsAfter40Checks) {
  ASSERT_TRUE(sim::WriteWholeFile(stick_ + "/LINE1.TEL", "telegram\n"));
  PlugAndConfirm();
  EXPECT_NE(LogPos("P_Configure: Read tel/prg from USB"), std::string::npos);
  EXPECT_NE(Journal().find("] mount -t auto /dev/sda1 /mnt\n"), std::string::npos);
  EXPECT_NE(Journal().find("] /orbapp/bin/orbbackup.sh cpy_files &\n"), std::string::npos);
  EXPECT_EQ(ReadFile("/var/local/orb/LINE1.TEL"), "telegram\n");
  EXPECT_EQ(state_.byUSBState, USB_STICK_COPYING);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_USB_COPY);

  // TakeStick set the timer to USB_COPY_CHECKS. The reload flags are raised only when the last of
  // these checks brings it to 0.
  for (int i = 1; i < USB_COPY_CHECKS; ++i) Check();
  EXPECT_EQ(lConfigChanged.load(), 0u);
  EXPECT_EQ(LogPos("P_Configure: reload serial config"), std::string::npos);
  Check();
  // The serial lines are raised before the switching programs, as the log order below confirms.
  EXPECT_EQ(lConfigChanged.load(), CFG_CHANGED_SERIAL1 | CFG_CHANGED_SERIAL2 | CFG_CHANGED_SWITCH);
  EXPECT_LT(LogPos("P_Configure: reload serial config"), LogPos("P_Configure: reload switch config"));
  EXPECT_EQ(state_.byUSBState, USB_STICK_DONE);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_NORMAL);
  EXPECT_NE(Journal().find(kRemoveLine), std::string::npos);
}

TEST_F(UsbCheckTest, StickWithNetworkFileSetsTheAddressesWhichTheNextPassApplies) {
  // The first line ends in CRLF, and the address is stored without the carriage return.
  ASSERT_TRUE(sim::WriteWholeFile(stick_ + "/ORB7710NW.conf",
                                  "IP1:192.168.7.20\r\nSUB1:255.255.255.0\nGW1:192.168.7.1\n"));
  PlugAndConfirm();
  EXPECT_NE(LogPos("P_Configure: NW config from USB"), std::string::npos);
  EXPECT_EQ(Text(OFS_NW0_IP_V4, 64), "192.168.7.20");
  EXPECT_EQ(Byte(OFS_NW0_DHCP_V4), 0);
  EXPECT_EQ(Byte(OFS_NW_CHANGED), 1);
  const std::string journal = Journal();
  // The stick is unmounted before it is logged off, and no copy is started when a network file
  // exists.
  EXPECT_LT(journal.find("] mount -t auto /dev/sda1 /mnt\n"), journal.find("] umount /mnt\n"));
  EXPECT_LT(journal.find("] umount /mnt\n"), journal.find(kRemoveLine));
  EXPECT_EQ(journal.find("cpy_files"), std::string::npos);
  EXPECT_EQ(state_.byUSBState, USB_STICK_DONE);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_NORMAL);
  EXPECT_FALSE(sim::GetUsbStick(board()).mounted);

  // The next pass applies the changed addresses: it writes the configuration file and
  // /etc/network/interfaces.
  Pass();
  EXPECT_STREQ(ReadConfigFile("NETWORK0", "IPAddress_V4"), "192.168.7.20");
  const std::string interfaces = ReadFile("/etc/network/interfaces");
  EXPECT_NE(interfaces.find("iface eth0 inet static"), std::string::npos) << interfaces;
  EXPECT_NE(interfaces.find("address 192.168.7.20"), std::string::npos) << interfaces;
  EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_SNMP));
}

TEST_F(UsbCheckTest, PullingTheStickWhileCopyingEndsTheCopy) {
  PlugAndConfirm();
  ASSERT_EQ(state_.byUSBState, USB_STICK_COPYING);
  Pull();
  byDisplayCmd = DISPLAY_CMD_NONE;
  // The absent stick sends the state back to none at once, which abandons the copy countdown.
  Check();
  EXPECT_EQ(state_.byUSBState, USB_STICK_NONE);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_NORMAL);
  // With no stick, these checks do nothing, so no reload flag is raised and the copy script was
  // started only once.
  for (int i = 0; i < USB_COPY_CHECKS; ++i) Check();
  EXPECT_EQ(lConfigChanged.load(), 0u);
  EXPECT_EQ(Count(Journal(), "cpy_files"), 1u);
}

}  // namespace
}  // namespace cfgtest
