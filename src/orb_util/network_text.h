// The contents of the system's network files and the DHCPv6 command, made
// from the network settings. The settings are taken as they are: pass them
// through CheckedNWConfig (network_values.h) first.
#pragma once

#include <cstdint>
#include <string>

#include "src/orb_util/network_records.h"

// "/etc/network/interfaces": loopback, eth0, eth1 (with the MAC address
// `mac`, 6 bytes), IPv6 settings and the ICMP redirect switches. A static
// interface with the mask "0.0.0.0" gets "255.255.255.0" and the ERROR line
// "Subnetmask eth0 0.0.0.0!" (eth1 likewise).
std::string MakeInterfacesText(const tstNWConfig& config, const uint8_t* mac);

// "/etc/hostname": the host name and a line feed.
std::string MakeHostnameText(const tstNWConfig& config);

// "/etc/resolv.conf" for a static eth0: the domain, eth0's IPv4 and IPv6 DNS
// servers when set.
std::string MakeResolvConfText(const tstNWConfig& config);

// "/etc/dhcpv6.conf": one block for each interface with DHCPv6 (eth0 first);
// empty when none has it.
std::string MakeDhcpv6ConfText(const tstNWConfig& config);

// The DHCPv6 client's command line for the interfaces with DHCPv6, "" when
// none has it.
std::string MakeDhcp6cCommand(const tstNWConfig& config);

// The command that adds IPv6 address 1 of eth0 with its prefix (the address
// as one quoted word), "" when eth0 has no such address.
std::string MakeIPv6AddrCommand(const tstNWConfig& config);

// The network and broadcast address of an IPv4 address and mask as
// "%u.%u.%u.%u" texts. A text that is not four numbers counts as 0.0.0.0.
std::string IPv4Network(const char* address, const char* mask);
std::string IPv4Broadcast(const char* address, const char* mask);
