// The network settings records (NETWORK, NETWORK0, NETWORK1, NW_SERVICES)
// that the configuration file's load fills and the network configuration
// reads. Texts are NUL-terminated in fixed-width fields: a value longer than
// its field is cut to the field.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t CFG_ADDRESS_LEN = 64;  // addresses and host names of servers

// NETWORK0 (eth0) and NETWORK1 (eth1).
struct tstNWInterface {
  uint8_t byDHCP_V4;  // 1 = DHCP
  char szIP_V4[CFG_ADDRESS_LEN];
  char szMask_V4[CFG_ADDRESS_LEN];
  char szGW_V4[CFG_ADDRESS_LEN];
  char szDNS_V4[CFG_ADDRESS_LEN];
  uint8_t byDHCP_V6;
  uint8_t byAutoconf;  // IPv6 autoconfiguration, 1 = on
  char szIP1_V6[CFG_ADDRESS_LEN];
  uint8_t byPrefix1_V6;
  char szGW1_V6[CFG_ADDRESS_LEN];
  char szIP2_V6[CFG_ADDRESS_LEN];
  uint8_t byPrefix2_V6;
  char szGW2_V6[CFG_ADDRESS_LEN];
  char szDNS_V6[CFG_ADDRESS_LEN];
  uint8_t byLink;  // 0x80 autonegotiation; else bit 0 100 Mbit/s, bit 1 full duplex
};

constexpr size_t NW_INTERFACE_COUNT = 2;

// NETWORK, NETWORK0, NETWORK1.
struct tstNWConfig {
  char szHostname[12];
  char szDomain[CFG_ADDRESS_LEN];
  tstNWInterface astIF[NW_INTERFACE_COUNT];
};

// NW_SERVICES.
struct tstNWServices {
  uint8_t byTelnet;
  uint8_t bySSH;
  uint8_t byFTP;
};
