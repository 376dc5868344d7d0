// The multicast socket of the time-zone server: a UDP socket of the group's
// family that has joined the group, with loopback off and the configured
// time-to-live / hop limit, sending once per outgoing interface.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

struct tstTZGroup {
  int nFamily;          // AF_INET or AF_INET6; 0 when the text is no address
  in_addr stAddr4;      // network order
  in6_addr stAddr6;
  uint16_t wPort;
};

// Reads the group's address text (IPv4 or IPv6 notation); false when it is
// neither.
bool ParseTZGroup(const char* text, uint16_t port, tstTZGroup* group);

struct tstTZMulticast {
  int nSocket = -1;
  tstTZGroup stGroup{};
  bool bJoined = false;
};

// Creates the socket and joins the group on any interface; 0, or -1 after
// logging "TZ-Server: socket error" or "TZ-Server: setsockopt error 1/2
// -> check GW  " (the socket is closed again).
int OpenTZMulticast(tstTZMulticast* mc, const tstTZGroup& group, uint8_t ttl);

// Selects the device interface ("eth0"/"eth1", index 0/1) as outgoing
// interface and sends the datagram to the group. 0 when sent (a failed send
// only prints "sendto(nMulticastHandle) 1/2"); -1 when the interface cannot
// be selected (logged as "TZ-Server: setsockopt error 3a/3b/4a/4b -> check
// GW  ").
int SendTZMulticast(tstTZMulticast* mc, int interface_index, const uint8_t* data, size_t length);

// Leaves the group (IPv4); the socket stays open.
void LeaveTZMulticastGroup(tstTZMulticast* mc);

// Leaves the group (IPv4) and closes the socket; nothing when closed.
void CloseTZMulticast(tstTZMulticast* mc);

// The device's interface names of index 0 and 1.
const char* TZInterfaceName(int interface_index);

// True when the interface has network data (GetNetworkData) with an address
// of the family: an IPv4 address, or any IPv6 address (link-local too).
bool TZInterfaceUsable(int interface_index, int family);
