// The Ethernet PHYs of the simulated board, one behind eth0 and one behind
// eth1, reached through the MII ioctls (SIOCGMIIPHY, SIOCGMIIREG,
// SIOCSMIIREG, and the older private numbers SIOCDEVPRIVATE .. +2) on any
// socket. Their registers (IEEE 802.3 clause 22) live in the board state record
// "phy.state": the control register (0) and the advertisement (4) keep what
// the device writes; the status register (1), the link partner's abilities
// (5) and the expansion register (6) follow from the cable, which a tool can
// pull and plug in again. A fresh board has both cables plugged in.
#pragma once

#include <cstdint>
#include <string>

#include "sim/board/board.h"

namespace sim {

constexpr int kPhyCount = 2;
// MDIO addresses of the two PHYs (eth0, eth1).
constexpr int kPhyAddress[kPhyCount] = {1, 2};

// Register values after a PHY reset: autonegotiation on, 100 Mbit/s full
// duplex; all four 10/100 modes advertised.
constexpr uint16_t kPhyControlReset = 0x3100;
constexpr uint16_t kPhyAdvertiseReset = 0x01E1;
// What the link partner offers: all four 10/100 modes, acknowledged.
constexpr uint16_t kPhyPartnerAbility = 0x41E1;

// Index of a device interface name: "eth0" 0, "eth1" 1, -1 for any other.
int PhyIndex(const std::string& interface_name);

// True for the request numbers of the MII ioctls.
bool IsPhyRequest(unsigned long request);
// Answers an MII ioctl; arg points to the caller's struct ifreq, the MII data
// lying in its union as the kernel places it. 0, or -1 with errno (ENODEV for
// an interface without a PHY, EFAULT for a null argument).
int PhyIoctl(const Board& board, unsigned long request, uintptr_t arg);

// Register `reg` (0..31) of PHY `index` as the device reads it; -1 when the
// index is out of range or the state cannot be read.
int ReadPhyRegister(const Board& board, int index, int reg);
// The cable of PHY `index`: 1 plugged in, 0 pulled, -1 on error.
int GetPhyCable(const Board& board, int index);
// Pulls (plugged false) or plugs in the cable. 0 or -1.
int SetPhyCable(const Board& board, int index, bool plugged);

}  // namespace sim
