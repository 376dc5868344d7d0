// MII register access to the Ethernet PHYs.
#include "src/orb_util/network_phy.h"

#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/io.h"

namespace {

// The basic registers 0..7 read by GetNWLinkInfo, stored at indexes equal to their MII register
// numbers.
constexpr int kStatusRegisters = 8;

// The PHY of one interface, found with SIOCGMIIPHY (or, for drivers that
// only know them, with the older private ioctl numbers).
class MiiPhy {
 public:
  // Closes the socket on every return path of the callers, including the failing ones.
  ~MiiPhy() {
    if (fd_ >= 0) plat::Close(fd_);
  }

  // Finds the PHY; on failure prints "<caller>: SIOCGMIIPHY on <if> failed:".
  bool Open(int index, const char* caller) {
    // Forms "eth" plus the index; the index itself is not checked against the existing devices.
    std::snprintf(name_, sizeof name_, "eth%d", index);
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0) {
      std::fprintf(stderr, "%s: socket: %s\n", caller, std::strerror(errno));
      return false;
    }
    mii_ioctl_data mii;
    std::memset(&mii, 0, sizeof mii);
    // SIOCGMIIPHY fills phy_id. The register request numbers chosen here are kept for all later
    // Read and Write calls, so Open must succeed before either is used.
    if (Request(SIOCGMIIPHY, &mii) == 0) {
      get_reg_ = SIOCGMIIREG;
      set_reg_ = SIOCSMIIREG;
    } else if (Request(SIOCDEVPRIVATE, &mii) == 0) {
      get_reg_ = SIOCDEVPRIVATE + 1;
      set_reg_ = SIOCDEVPRIVATE + 2;
    } else {
      std::fprintf(stderr, "%s: SIOCGMIIPHY on %s failed: %s\n", caller, name_, std::strerror(errno));
      return false;
    }
    phy_id_ = mii.phy_id;
    return true;
  }

  bool Read(int reg, uint16_t* value) {
    mii_ioctl_data mii;
    std::memset(&mii, 0, sizeof mii);
    mii.phy_id = phy_id_;
    mii.reg_num = static_cast<uint16_t>(reg);
    if (Request(get_reg_, &mii) != 0) {
      std::fprintf(stderr, "SIOCGMIIREG on %s failed: %s\n", name_, std::strerror(errno));
      return false;
    }
    *value = mii.val_out;
    return true;
  }

  bool Write(int reg, uint16_t value) {
    mii_ioctl_data mii;
    std::memset(&mii, 0, sizeof mii);
    mii.phy_id = phy_id_;
    mii.reg_num = static_cast<uint16_t>(reg);
    mii.val_in = value;
    if (Request(set_reg_, &mii) != 0) {
      std::fprintf(stderr, "SIOCSMIIREG on %s failed: %s\n", name_, std::strerror(errno));
      return false;
    }
    return true;
  }

 private:
  // One ioctl with the MII data placed in the request's union, as the kernel
  // expects it; the answer is copied back.
  int Request(unsigned long request, mii_ioctl_data* mii) {
    ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", name_);
    // The MII data lies over the start of the ifreq union; the driver reads phy_id and reg_num
    // there and writes val_out back into the same place, which is why the union is copied back.
    std::memcpy(&ifr.ifr_ifru, mii, sizeof *mii);
    if (plat::Ioctl(fd_, request, &ifr) < 0) return -1;
    std::memcpy(mii, &ifr.ifr_ifru, sizeof *mii);
    return 0;
  }

  int fd_ = -1;
  char name_[IFNAMSIZ] = {};
  uint16_t phy_id_ = 0;
  unsigned long get_reg_ = SIOCGMIIREG;
  unsigned long set_reg_ = SIOCSMIIREG;
};

// Speed and duplex bits of the best mode both sides offer.
int NegotiatedMode(uint16_t advertise, uint16_t partner) {
  // Only modes that both sides advertise count, and the table runs from best to worst, so the
  // first match wins: common bits 100HALF and 10FULL give 100 Mbit/s half duplex.
  const uint16_t common = static_cast<uint16_t>(advertise & partner);
  static const struct {
    uint16_t ability;
    int bits;
  } kModes[] = {
      {ADVERTISE_100FULL, NW_STATE_100MBIT | NW_STATE_FULL_DUPLEX},
      {ADVERTISE_100BASE4, NW_STATE_100MBIT},
      {ADVERTISE_100HALF, NW_STATE_100MBIT},
      {ADVERTISE_10FULL, NW_STATE_FULL_DUPLEX},
      {ADVERTISE_10HALF, 0},
  };
  for (const auto& mode : kModes) {
    if (common & mode.ability) return mode.bits;
  }
  return 0;
}

}  // namespace

uint16_t ForcedControl(uint16_t control, uint8_t link_mode) {
  // Clears speed, duplex, autonegotiation and the 1000 Mbit/s bit and keeps all other bits. Link
  // mode 0x03 then sets 100 Mbit/s full duplex, and 0x00 leaves 10 Mbit/s half duplex.
  uint16_t value = static_cast<uint16_t>(
      control & ~(BMCR_SPEED100 | BMCR_ANENABLE | BMCR_FULLDPLX | BMCR_SPEED1000));
  if (link_mode & NW_LINK_100MBIT) value |= BMCR_SPEED100;
  if (link_mode & NW_LINK_FULL_DUPLEX) value |= BMCR_FULLDPLX;
  return value;
}

int LinkStateFromRegisters(const uint16_t* regs) {
  int state = 0;
  // The partner's abilities count only once it has acknowledged the link code word.
  if (regs[MII_LPA] & LPA_LPACK) state = NegotiatedMode(regs[MII_ADVERTISE], regs[MII_LPA]);
  if (regs[MII_BMCR] & BMCR_ANENABLE) {
    state |= NW_STATE_AUTONEG;
  } else {
    // With autonegotiation off, any negotiated bits are replaced by what the control register
    // forces.
    state = (regs[MII_BMCR] & BMCR_SPEED100 ? NW_STATE_100MBIT : 0) |
            (regs[MII_BMCR] & BMCR_FULLDPLX ? NW_STATE_FULL_DUPLEX : 0);
  }
  // Link up, no remote fault, no jabber.
  if ((regs[MII_BMSR] & (BMSR_RFAULT | BMSR_LSTATUS | BMSR_JCD)) == BMSR_LSTATUS) {
    // A status word with link up but remote fault set gives no link bit.
    state |= NW_STATE_LINK_UP;
  }
  return state;
}

int ResetNWInterface(int index, uint8_t link_mode) {
  MiiPhy phy;
  if (!phy.Open(index, "ResetNWInterface")) return 1;
  uint16_t value = 0;
  // Adds 100 Mbit/s full duplex and the CSMA selector to what is already advertised, then sets the
  // enable bit; the other advertised modes stay.
  if (link_mode & NW_LINK_AUTONEG) {
    if (!phy.Read(MII_ADVERTISE, &value) ||
        !phy.Write(MII_ADVERTISE, static_cast<uint16_t>(value | ADVERTISE_100FULL | ADVERTISE_CSMA))) {
      return 1;
    }
    if (!phy.Read(MII_BMCR, &value) || !phy.Write(MII_BMCR, static_cast<uint16_t>(value | BMCR_ANENABLE))) {
      return 1;
    }
    return 0;
  }
  // Forced mode is a read-modify-write of the control register, so bits outside speed, duplex and
  // autonegotiation survive.
  if (!phy.Read(MII_BMCR, &value) || !phy.Write(MII_BMCR, ForcedControl(value, link_mode))) return 1;
  return 0;
}

int GetNWLinkInfo(int index) {
  MiiPhy phy;
  if (!phy.Open(index, "GetNWLinkInfo")) return -1;
  uint16_t regs[kStatusRegisters] = {};
  // Any failed read ends with -1, so the state is never built from part of the registers.
  for (int reg = 0; reg < kStatusRegisters; ++reg) {
    if (!phy.Read(reg, &regs[reg])) return -1;
  }
  // All ones in the control register or a zero status register is taken to mean that no PHY
  // answers.
  if (regs[MII_BMCR] == 0xFFFF || regs[MII_BMSR] == 0) {
    std::fprintf(stderr, "  No MII transceiver present!.\n");
    return -1;
  }
  return LinkStateFromRegisters(regs);
}
