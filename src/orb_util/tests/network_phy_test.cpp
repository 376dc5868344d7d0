// PHY programming and link state through the MII registers of the
// simulated board's PHYs.
#include <gtest/gtest.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/io.h"
#include "sim/board/phy.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/network_phy.h"

namespace {

// Each row gives the control, status, advertise and partner registers and the expected state. By
// these rows, 0x80 marks autonegotiation, 0x04 link up, 0x02 full duplex and 0x01 100 Mbit/s. For
// example, the first row 0x87 is autonegotiated, linked, full duplex, 100 Mbit/s.
TEST(LinkStateTest, FromRegisters) {
  const struct {
    uint16_t control, status, advertise, partner;
    int state;
  } cases[] = {
      // Autonegotiation: the best common mode, bit 7.
      {0x1000, 0x782D, 0x01E1, 0x41E1, 0x87},
      {0x1000, 0x782D, 0x0061, 0x41E1, 0x86},  // 10 full at best
      {0x1000, 0x782D, 0x00A1, 0x40A1, 0x85},  // 100 half
      {0x1000, 0x782D, 0x0221, 0x4201, 0x85},  // 100BASE-T4
      {0x1000, 0x782D, 0x0021, 0x4021, 0x84},  // 10 half
      {0x1000, 0x782D, 0x01E1, 0x01E1, 0x84},  // partner not acknowledged
      {0x1000, 0x7809, 0x01E1, 0x0000, 0x80},  // no link
      // Forced modes: speed and duplex from the control register.
      {0x2100, 0x780D, 0x01E1, 0x0000, 0x07},
      {0x2000, 0x780D, 0x01E1, 0x0000, 0x05},
      {0x0100, 0x780D, 0x01E1, 0x0000, 0x06},
      {0x0000, 0x780D, 0x01E1, 0x41E1, 0x04},  // a stale partner word does not count
      // Link bit with remote fault or jabber is no link.
      {0x2100, 0x781D, 0x01E1, 0x0000, 0x03},
      {0x2100, 0x780F, 0x01E1, 0x0000, 0x03},
  };
  for (const auto& c : cases) {
    // The array is indexed by MII register number: BMCR at 0, BMSR at 1, ADVERTISE at 4 and the
    // partner word at 5. The other registers stay zero.
    uint16_t regs[8] = {c.control, c.status, 0, 0, c.advertise, c.partner, 0, 0};
    EXPECT_EQ(LinkStateFromRegisters(regs), c.state) << std::hex << c.control << " " << c.status
                                                     << " " << c.advertise << " " << c.partner;
  }
}

// Mode bit 0 sets the 100 Mbit/s bit 0x2000 and mode bit 1 the full-duplex bit 0x0100. 0x3140
// loses its autonegotiation bit 0x1000 and its old speed and duplex bits 0x2000, 0x0100 and
// 0x0040. Bits outside these, such as 0x4800, pass through.
TEST(LinkStateTest, ForcedControlClearsSpeedDuplexAndAutonegotiation) {
  EXPECT_EQ(ForcedControl(0x3140, 0x00), 0x0000);
  EXPECT_EQ(ForcedControl(0x3140, 0x01), 0x2000);
  EXPECT_EQ(ForcedControl(0x3140, 0x02), 0x0100);
  EXPECT_EQ(ForcedControl(0x3140, 0x03), 0x2100);
  EXPECT_EQ(ForcedControl(0x4800 | 0x1000, 0x03), 0x4800 | 0x2100);  // other bits stay
}

class NetworkPhyTest : public sim::SimRootTest {
 protected:
  int Control(int index) { return sim::ReadPhyRegister(board(), index, MII_BMCR); }
  int Advertise(int index) { return sim::ReadPhyRegister(board(), index, MII_ADVERTISE); }

  // Writes a register the way a program of the device does.
  void WriteRegister(const char* interface_name, int reg, uint16_t value) {
    // Uses the same ioctl path as device programs. SIOCGMIIPHY fills the PHY id into the ifreq
    // union, then the register number and value are added to that data for SIOCSMIIREG. The mii
    // data is copied in and out with memcpy because it is stored inside ifr_ifru.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", interface_name);
    mii_ioctl_data mii = {};
    ASSERT_EQ(plat::Ioctl(fd, SIOCGMIIPHY, &ifr), 0);
    std::memcpy(&mii, &ifr.ifr_ifru, sizeof mii);
    mii.reg_num = static_cast<uint16_t>(reg);
    mii.val_in = value;
    std::memcpy(&ifr.ifr_ifru, &mii, sizeof mii);
    EXPECT_EQ(plat::Ioctl(fd, SIOCSMIIREG, &ifr), 0);
    plat::Close(fd);
  }
};

// A freshly built board reports 0x87 on both PHYs: autonegotiated 100 Mbit/s full duplex with
// link.
TEST_F(NetworkPhyTest, FreshBoardHasBothLinksUpWithAutonegotiation) {
  EXPECT_EQ(GetNWLinkInfo(0), 0x87);
  EXPECT_EQ(GetNWLinkInfo(1), 0x87);
}

TEST_F(NetworkPhyTest, PulledCableIsSeenAndRestored) {
  // Pulling PHY 0's cable clears only the link bit. The autonegotiation bit stays, and PHY 1 is
  // unaffected.
  ASSERT_EQ(sim::SetPhyCable(board(), 0, false), 0);
  const int down = GetNWLinkInfo(0);
  ASSERT_NE(down, -1);
  EXPECT_EQ(down & NW_STATE_LINK_UP, 0);
  EXPECT_EQ(down & NW_STATE_AUTONEG, NW_STATE_AUTONEG);
  EXPECT_EQ(GetNWLinkInfo(1) & NW_STATE_LINK_UP, NW_STATE_LINK_UP);  // the other one stays

  ASSERT_EQ(sim::SetPhyCable(board(), 0, true), 0);
  EXPECT_EQ(GetNWLinkInfo(0), 0x87);
}

// Each row gives a link mode byte, the control register it must produce and the resulting state;
// mode 0x80 selects autonegotiation, so the control is 0x1000. The cases run in sequence on each
// PHY, so each reset starts from the registers the previous case left.
TEST_F(NetworkPhyTest, ResetNWInterfaceWritesTheControlRegisterPerLinkMode) {
  const struct {
    uint8_t mode;
    int control;
    int state;
  } cases[] = {
      {0x03, 0x2100, 0x07}, {0x01, 0x2000, 0x05}, {0x02, 0x0100, 0x06},
      {0x00, 0x0000, 0x04}, {0x80, 0x1000, 0x87},
  };
  for (int index = 0; index < 2; ++index) {
    for (const auto& c : cases) {
      EXPECT_EQ(ResetNWInterface(index, c.mode), 0);
      EXPECT_EQ(Control(index), c.control) << "eth" << index << " mode " << int(c.mode);
      EXPECT_EQ(GetNWLinkInfo(index), c.state) << "eth" << index << " mode " << int(c.mode);
    }
  }
}

// Starting from a forced 10 Mbit/s half-duplex PHY that advertises only 10 half (0x0021),
// autonegotiation ORs 0x0100 into the advertisement, giving 0x0121. The PHY switches to
// autonegotiation and keeps the old advertised bits.
TEST_F(NetworkPhyTest, AutonegotiationAddsToTheOldRegisters) {
  WriteRegister("eth1", MII_ADVERTISE, 0x0021);  // 10 Mbit/s half duplex only
  WriteRegister("eth1", MII_BMCR, 0x0000);  // forced 10 Mbit/s half duplex
  EXPECT_EQ(GetNWLinkInfo(1), 0x04);
  EXPECT_EQ(ResetNWInterface(1, 0x80), 0);
  EXPECT_EQ(Advertise(1), 0x0121);
  EXPECT_EQ(Control(1), 0x1000);
  EXPECT_EQ(GetNWLinkInfo(1), 0x87);  // 100 Mbit/s full duplex is now common
  EXPECT_EQ(Control(0), sim::kPhyControlReset);  // eth0 untouched
  EXPECT_EQ(Advertise(0), sim::kPhyAdvertiseReset);
}

// eth2 has no PHY on the simulated board. ResetNWInterface reports 1, GetNWLinkInfo reports -1,
// and each logs its own SIOCGMIIPHY failure line, which the test checks by substring.
TEST_F(NetworkPhyTest, InterfaceWithoutPhy) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ResetNWInterface(2, 0x80), 1);
  EXPECT_EQ(GetNWLinkInfo(2), -1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("ResetNWInterface: SIOCGMIIPHY on eth2 failed: "), std::string::npos) << errors;
  EXPECT_NE(errors.find("GetNWLinkInfo: SIOCGMIIPHY on eth2 failed: "), std::string::npos) << errors;
}

}  // namespace
