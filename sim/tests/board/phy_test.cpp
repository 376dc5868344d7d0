// The board's Ethernet PHYs behind the MII ioctls, and `orbsim link`.
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "sim/board/phy.h"
#include "sim/testing/sim_root.h"
#include "sim/tests/orbsim/run_orbsim.h"

namespace sim {
namespace {

// Fixture whose datagram socket is used only as a handle for the MII ioctls; the interface name in
// each request picks the PHY.
class PhyTest : public SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) plat::Close(fd_);
    SimRootTest::TearDown();
  }

  // One MII ioctl through the device's calls; the answer in *mii.
  int Mii(unsigned long request, const char* name, mii_ioctl_data* mii) {
    ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    // snprintf cuts an overlong name and always ends it with a NUL inside ifr_name.
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", name);
    // The request and the answer share ifr_ifru, so the data goes in before the ioctl and is
    // copied back out after it.
    std::memcpy(&ifr.ifr_ifru, mii, sizeof *mii);
    const int result = plat::Ioctl(fd_, request, &ifr);
    std::memcpy(mii, &ifr.ifr_ifru, sizeof *mii);
    return result;
  }
  int ReadReg(const char* name, int reg, unsigned long request = SIOCGMIIREG, int phy = -1) {
    mii_ioctl_data mii = {};
    // With the default phy of -1 the interface's own PHY address is used; any other value probes
    // that address directly.
    mii.phy_id = static_cast<uint16_t>(phy >= 0 ? phy : kPhyAddress[PhyIndex(name)]);
    mii.reg_num = static_cast<uint16_t>(reg);
    // -1 means the ioctl failed; it cannot be confused with a register value, because val_out is
    // unsigned 16-bit and always 0 to 0xFFFF.
    return Mii(request, name, &mii) == 0 ? mii.val_out : -1;
  }
  int WriteReg(const char* name, int reg, uint16_t value, unsigned long request = SIOCSMIIREG) {
    mii_ioctl_data mii = {};
    mii.phy_id = static_cast<uint16_t>(kPhyAddress[PhyIndex(name)]);
    mii.reg_num = static_cast<uint16_t>(reg);
    mii.val_in = value;
    return Mii(request, name, &mii);
  }

  // Returns orbsim's exit status; bad arguments give 2.
  int Orbsim(const std::string& arguments, std::string* output) { return RunOrbsim(arguments, output); }

 private:
  // Stays -1 until SetUp opens the socket, so TearDown only closes a socket that was actually
  // opened.
  int fd_ = -1;
};

TEST_F(PhyTest, GetPhyGivesTheAddressOfEachInterface) {
  for (const char* name : {"eth0", "eth1"}) {
    // SIOCDEVPRIVATE is the older request number for the same "get PHY address" call.
    for (unsigned long request : {static_cast<unsigned long>(SIOCGMIIPHY),
                                  static_cast<unsigned long>(SIOCDEVPRIVATE)}) {
      mii_ioctl_data mii = {};
      ASSERT_EQ(Mii(request, name, &mii), 0) << name;
      EXPECT_EQ(mii.phy_id, kPhyAddress[PhyIndex(name)]) << name;
    }
  }
  mii_ioctl_data mii = {};
  errno = 0;
  // An interface that has no PHY fails with ENODEV.
  EXPECT_EQ(Mii(SIOCGMIIPHY, "lo", &mii), -1);
  EXPECT_EQ(errno, ENODEV);
}

TEST_F(PhyTest, FreshRegistersAndLinkStatus) {
  EXPECT_EQ(ReadReg("eth0", MII_BMCR), kPhyControlReset);
  EXPECT_EQ(ReadReg("eth0", MII_BMSR) & (BMSR_LSTATUS | BMSR_ANEGCOMPLETE),
            BMSR_LSTATUS | BMSR_ANEGCOMPLETE);
  EXPECT_EQ(ReadReg("eth0", MII_ADVERTISE), kPhyAdvertiseReset);
  EXPECT_EQ(ReadReg("eth0", MII_LPA), kPhyPartnerAbility);
  EXPECT_EQ(ReadReg("eth0", MII_BMCR, SIOCDEVPRIVATE + 1), kPhyControlReset);  // the old numbers
  // An address with no PHY reads as all ones.
  EXPECT_EQ(ReadReg("eth0", MII_BMCR, SIOCGMIIREG, 7), 0xFFFF);  // no PHY at that address
}

TEST_F(PhyTest, WritesAreKeptPerPhy) {
  // 0x2100 is 100 Mb/s full duplex with autonegotiation off; the restart bit is dropped on write.
  ASSERT_EQ(WriteReg("eth1", MII_BMCR, 0x2100 | BMCR_ANRESTART), 0);
  EXPECT_EQ(ReadReg("eth1", MII_BMCR), 0x2100);  // restart clears itself
  EXPECT_EQ(ReadReg("eth1", MII_LPA), 0);        // nothing negotiated when forced
  EXPECT_EQ(ReadReg("eth1", MII_BMSR) & BMSR_LSTATUS, BMSR_LSTATUS);
  EXPECT_EQ(ReadReg("eth0", MII_BMCR), kPhyControlReset);

  // SIOCDEVPRIVATE + 2 is the older write request; 0x0061 advertises CSMA plus 10 Mb/s half and
  // full duplex.
  ASSERT_EQ(WriteReg("eth1", MII_ADVERTISE, 0x0061, SIOCDEVPRIVATE + 2), 0);
  EXPECT_EQ(ReadReg("eth1", MII_ADVERTISE), 0x0061);
  // The write to BMSR reports success but the register does not change.
  ASSERT_EQ(WriteReg("eth1", MII_BMSR, 0), 0);  // read-only
  EXPECT_NE(ReadReg("eth1", MII_BMSR), 0);
  ASSERT_EQ(WriteReg("eth1", MII_BMCR, BMCR_PDOWN | BMCR_ANENABLE), 0);
  EXPECT_EQ(ReadReg("eth1", MII_BMSR) & BMSR_LSTATUS, 0);  // powered down: no link

  // A reset brings back the reset values of both BMCR and ADVERTISE.
  ASSERT_EQ(WriteReg("eth1", MII_BMCR, BMCR_RESET), 0);
  EXPECT_EQ(ReadReg("eth1", MII_BMCR), kPhyControlReset);
  EXPECT_EQ(ReadReg("eth1", MII_ADVERTISE), kPhyAdvertiseReset);
}

// Cable state set through orbsim shows in the PHY registers of that interface only.
TEST_F(PhyTest, OrbsimPullsAndRestoresTheCable) {
  std::string out;
  ASSERT_EQ(Orbsim("link eth1 down", &out), 0) << out;
  EXPECT_NE(out.find("eth1: down"), std::string::npos) << out;
  EXPECT_EQ(GetPhyCable(board(), 1), 0);
  EXPECT_EQ(ReadReg("eth1", MII_BMSR) & BMSR_LSTATUS, 0);
  EXPECT_EQ(ReadReg("eth1", MII_LPA), 0);
  EXPECT_EQ(ReadReg("eth0", MII_BMSR) & BMSR_LSTATUS, BMSR_LSTATUS);

  ASSERT_EQ(Orbsim("link", &out), 0) << out;
  EXPECT_NE(out.find("eth0: up"), std::string::npos) << out;
  EXPECT_NE(out.find("eth1: down"), std::string::npos) << out;

  ASSERT_EQ(Orbsim("link eth1 up", &out), 0) << out;
  EXPECT_EQ(ReadReg("eth1", MII_BMSR) & BMSR_LSTATUS, BMSR_LSTATUS);
  // Both an unknown interface and an unknown state word exit with status 2.
  EXPECT_EQ(Orbsim("link eth2 down", &out), 2);
  EXPECT_EQ(Orbsim("link eth0 sideways", &out), 2);
}

}  // namespace
}  // namespace sim
