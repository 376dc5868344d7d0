// The actual state of a network interface, for display and for the threads
// that need the device's own addresses. Interfaces are named as the device
// names them ("eth0", "eth1"); plat::HostInterfaceName gives the interface
// of this machine that stands for it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t NW_DATA_ADDR_LEN = 20;  // IPv4 texts and the MAC address
constexpr size_t NW_DATA_TEXT_LEN = 64;  // DNS, domain, host name, IPv6 texts
constexpr size_t NW_DATA_IPV6_COUNT = 4;

// All texts; a field that could not be read holds "no info" (the IPv6
// gateway "no gw"). IPv6 addresses carry their prefix length ("%s/%i").
struct tstNetworkData {
  char szIP[NW_DATA_ADDR_LEN];
  char szGW[NW_DATA_ADDR_LEN];
  char szDNS[NW_DATA_TEXT_LEN];
  char szMask[NW_DATA_ADDR_LEN];
  char szMAC[NW_DATA_ADDR_LEN];        // "%2.2x" bytes separated by dots
  char szBroadcast[NW_DATA_ADDR_LEN];
  char szDomain[NW_DATA_TEXT_LEN];
  char szHostname[NW_DATA_TEXT_LEN];
  char szIPv6Local[NW_DATA_TEXT_LEN];  // the link-local address (fe80...)
  char aszIPv6[NW_DATA_IPV6_COUNT][NW_DATA_TEXT_LEN];
  char szIPv6GW[NW_DATA_TEXT_LEN];
};

// Fills *data for the interface: IPv6 addresses from the interface address
// list, IPv4 address, mask, broadcast address and MAC from the interface
// ioctls, the default gateways from "/proc/net/route" and
// "/proc/net/ipv6_route", DNS server and domain from "/etc/resolv.conf", the
// host name from the kernel. 0, or -1 when a source cannot be read (the
// fields read so far are filled).
int GetNetworkData(const char* interface_name, tstNetworkData* data);

// The interface's IPv4 address as the system returns it (network order) in
// *address; left unchanged when the interface has none. Returns 0.
int GetIPasNbr(const char* interface_name, uint32_t* address);
// The 6 bytes of the interface's MAC address in mac; left unchanged when the
// interface is not found. 0, or -1 when no socket can be opened.
int GetMACasNbr(const char* interface_name, uint8_t* mac);
// "MAC: xx:xx:xx:xx:xx:xx" in text (of `size` bytes, at least
// MAC_ADDR_TEXT_LEN); left unchanged when the address is all zero or the
// interface is not found. 0, or -1 when no socket can be opened.
constexpr size_t MAC_ADDR_TEXT_LEN = 24;
int GetMACAddr(const char* interface_name, char* text, size_t size = MAC_ADDR_TEXT_LEN);
