// The Ethernet PHYs of eth0 and eth1: speed and duplex, and the link state,
// through the MII registers (IEEE 802.3 clause 22).
#pragma once

#include <cstdint>

// Link mode byte of the settings.
constexpr uint8_t NW_LINK_AUTONEG = 0x80;
constexpr uint8_t NW_LINK_100MBIT = 0x01;  // else 10 Mbit/s
constexpr uint8_t NW_LINK_FULL_DUPLEX = 0x02;  // else half duplex

// Link state word of GetNWLinkInfo.
constexpr int NW_STATE_100MBIT = 0x01;
constexpr int NW_STATE_FULL_DUPLEX = 0x02;
constexpr int NW_STATE_LINK_UP = 0x04;
constexpr int NW_STATE_AUTONEG = 0x80;

// Programs the PHY of eth`index` with the link mode: autonegotiation
// (advertising 100 Mbit/s full duplex in addition), or forced speed and
// duplex. 0, or 1 when the PHY cannot be reached.
int ResetNWInterface(int index, uint8_t link_mode);

// Link state word of eth`index` (NW_STATE_ bits), or -1 when the PHY cannot
// be read or answers as no transceiver.
int GetNWLinkInfo(int index);

// The pure parts, for the tests.
// Control register value for a forced link mode (speed, duplex) from the old
// one; autonegotiation off.
uint16_t ForcedControl(uint16_t control, uint8_t link_mode);
// Link state word from registers 0..7.
int LinkStateFromRegisters(const uint16_t* regs);
