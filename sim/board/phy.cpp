// The two Ethernet PHYs of the simulated board.
#include "sim/board/phy.h"

#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>

#include "sim/board/board_state.h"

namespace sim {
namespace {

// Name of the board state record that holds PhyState for both PHYs.
const char kPhyState[] = "phy.state";
// Also used as a mask on register numbers in PhyIoctl, so it must stay a power of two.
constexpr int kRegisters = 32;

// Identifier of the board's PHYs (registers 2 and 3).
constexpr uint16_t kPhyId1 = 0x0022;
constexpr uint16_t kPhyId2 = 0x1561;
// Status register without the link bits: 10/100 half and full duplex,
// autonegotiation ability, extended registers.
constexpr uint16_t kStatusBase = BMSR_100FULL | BMSR_100HALF | BMSR_10FULL | BMSR_10HALF |
                                 BMSR_ANEGCAPABLE | BMSR_ERCAP;

// The board's PHY state. Zero bytes would be a board with pulled cables and
// cleared registers; the member values are those of a fresh board.
struct PhyState {
  // Zero means plugged in, so a fresh record starts with both links able to come up.
  uint8_t cable_pulled[kPhyCount] = {0, 0};
  uint8_t reserved[2] = {0, 0};
  uint16_t control[kPhyCount] = {kPhyControlReset, kPhyControlReset};
  uint16_t advertise[kPhyCount] = {kPhyAdvertiseReset, kPhyAdvertiseReset};
  // Writable registers that mean nothing to the board (7, 8, 9..31).
  uint16_t other[kPhyCount][kRegisters] = {};
};

// A link needs a plugged cable and BMCR power-down clear; autonegotiation does not affect it.
bool LinkUp(const PhyState& state, int index) {
  return state.cable_pulled[index] == 0 && (state.control[index] & BMCR_PDOWN) == 0;
}

bool Autonegotiating(const PhyState& state, int index) {
  return (state.control[index] & BMCR_ANENABLE) != 0;
}

uint16_t Register(const PhyState& state, int index, int reg) {
  const bool up = LinkUp(state, index);
  const bool aneg = Autonegotiating(state, index);
  switch (reg) {
    case MII_BMCR:
      return state.control[index];
    case MII_BMSR:
      // Link status, and autonegotiation complete when it is enabled, are added to the fixed
      // abilities; with the cable pulled only kStatusBase remains.
      return static_cast<uint16_t>(kStatusBase | (up ? BMSR_LSTATUS : 0) |
                                   (up && aneg ? BMSR_ANEGCOMPLETE : 0));
    case MII_PHYSID1:
      return kPhyId1;
    case MII_PHYSID2:
      return kPhyId2;
    case MII_ADVERTISE:
      return state.advertise[index];
    case MII_LPA:
      return up && aneg ? kPhyPartnerAbility : 0;
    case MII_EXPANSION:
      return up && aneg ? EXPANSION_NWAY : 0;
    default:
      // reg is already 0..31 here, so each register without a case has its own stored word.
      return state.other[index][reg];
  }
}

void WriteRegister(PhyState& state, int index, int reg, uint16_t value) {
  switch (reg) {
    case MII_BMCR:
      // A reset restores both control and advertisement and ignores the other bits of the written
      // value.
      if (value & BMCR_RESET) {
        state.control[index] = kPhyControlReset;
        state.advertise[index] = kPhyAdvertiseReset;
      } else {
        // Restart-autonegotiation is stripped, so reading BMCR back never shows it set.
        state.control[index] = static_cast<uint16_t>(value & ~BMCR_ANRESTART);  // self-clearing
      }
      break;
    case MII_ADVERTISE:
      state.advertise[index] = value;
      break;
    case MII_BMSR:
    case MII_PHYSID1:
    case MII_PHYSID2:
    case MII_LPA:
    case MII_EXPANSION:
      // Writes to these are dropped, because reads compute them from the state.
      break;  // read-only
    default:
      state.other[index][reg] = value;
      break;
  }
}

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

int PhyIndex(const std::string& interface_name) {
  if (interface_name == "eth0") return 0;
  if (interface_name == "eth1") return 1;
  return -1;
}

bool IsPhyRequest(unsigned long request) {
  return request == SIOCGMIIPHY || request == SIOCGMIIREG || request == SIOCSMIIREG ||
         request == SIOCDEVPRIVATE || request == SIOCDEVPRIVATE + 1 ||
         request == SIOCDEVPRIVATE + 2;
}

int PhyIoctl(const Board& board, unsigned long request, uintptr_t arg) {
  auto* ifr = reinterpret_cast<ifreq*>(arg);
  if (ifr == nullptr) return Fail(EFAULT);
  char name[IFNAMSIZ + 1] = {};
  // Copying into a buffer one byte longer leaves the name NUL-terminated even when the caller's
  // name fills all IFNAMSIZ bytes.
  std::memcpy(name, ifr->ifr_name, IFNAMSIZ);
  const int index = PhyIndex(name);
  if (index < 0) return Fail(ENODEV);
  // The MII data lies in the request's union, as the kernel places it.
  mii_ioctl_data mii;
  std::memcpy(&mii, &ifr->ifr_ifru, sizeof mii);
  // SIOCDEVPRIVATE acts as SIOCGMIIPHY and SIOCDEVPRIVATE + 2 as SIOCSMIIREG; SIOCDEVPRIVATE + 1
  // and SIOCGMIIREG go to the register read.
  const bool get_phy = request == SIOCGMIIPHY || request == SIOCDEVPRIVATE;
  const bool write = request == SIOCSMIIREG || request == SIOCDEVPRIVATE + 2;
  // Getting the PHY address also reads register reg_num of that PHY, since phy_id now matches.
  if (get_phy) mii.phy_id = static_cast<uint16_t>(kPhyAddress[index]);
  // The mask keeps the index in 0..31, so reg_num 33 reads register 1.
  const int reg = mii.reg_num & (kRegisters - 1);
  const bool addressed = mii.phy_id == kPhyAddress[index];
  if (write) {
    if (addressed) {
      LockedState<PhyState> state(board, kPhyState);
      if (!state.ok()) return Fail(EIO);
      WriteRegister(*state, index, reg, mii.val_in);
    }
    // A write to another PHY address succeeds and changes nothing.
    return 0;
  }
  // Reading a PHY address where no PHY answers gives all ones.
  if (addressed) {
    PhyState state = ReadState<PhyState>(board, kPhyState);
    mii.val_out = Register(state, index, reg);
  } else {
    // For example, eth1 asked for PHY address 1 answers all ones, because its PHY sits at address
    // 2.
    mii.val_out = 0xFFFF;
  }
  // Only the MII data is copied back; the interface name stays as given.
  std::memcpy(&ifr->ifr_ifru, &mii, sizeof mii);
  return 0;
}

int ReadPhyRegister(const Board& board, int index, int reg) {
  // Unlike the ioctl, this refuses out-of-range registers instead of masking them.
  if (index < 0 || index >= kPhyCount || reg < 0 || reg >= kRegisters) return -1;
  LockedState<PhyState> state(board, kPhyState, StateRecord::Mode::kRead);
  if (!state.ok()) return -1;
  return Register(*state, index, reg);
}

int GetPhyCable(const Board& board, int index) {
  if (index < 0 || index >= kPhyCount) return -1;
  LockedState<PhyState> state(board, kPhyState, StateRecord::Mode::kRead);
  if (!state.ok()) return -1;
  // The stored pulled flag is inverted, so 1 means plugged.
  return state->cable_pulled[index] == 0 ? 1 : 0;
}

int SetPhyCable(const Board& board, int index, bool plugged) {
  if (index < 0 || index >= kPhyCount) return -1;
  LockedState<PhyState> state(board, kPhyState);
  if (!state.ok()) return -1;
  state->cable_pulled[index] = plugged ? 0 : 1;
  // The event names the interface and its new state, for example "link eth1 down", and is sent
  // even when the cable was already in that state.
  board.Event(std::string("link eth") + std::to_string(index) + (plugged ? " up" : " down"));
  return 0;
}

}  // namespace sim
