// The multicast socket of the time-zone server.
#include "daemon/outputs/tz_multicast.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/io.h"
#include "src/orb_util/network_status.h"
#include "src/orblog/orb_log.h"

namespace {

// An address field of tstNetworkData that equals this text counts as holding no address.
constexpr const char* kNoInfo = "no info";

// Maps the device index to the host's interface name, then to the kernel's index. if_nametoindex
// gives 0 for an unknown name, and SelectInterface treats 0 as a failure.
unsigned HostIndex(int interface_index) {
  return if_nametoindex(plat::HostInterfaceName(TZInterfaceName(interface_index)).c_str());
}

int SetV4(int fd, int name, const void* value, socklen_t size) {
  return setsockopt(fd, IPPROTO_IP, name, value, size);
}

int SetV6(int fd, int name, const void* value, socklen_t size) {
  return setsockopt(fd, IPPROTO_IPV6, name, value, size);
}

// Loopback off means the host does not receive its own datagrams. Joining with INADDR_ANY leaves
// the choice of interface to the kernel. The && chain stops at the first option that fails, and
// OpenTZMulticast then closes the socket.
bool JoinV4(int fd, const tstTZGroup& group, uint8_t ttl) {
  const unsigned char loop = 0;
  const unsigned char hops = ttl;
  ip_mreq join{};
  join.imr_multiaddr = group.stAddr4;
  join.imr_interface.s_addr = htonl(INADDR_ANY);
  return SetV4(fd, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0 &&
         SetV4(fd, IP_MULTICAST_TTL, &hops, sizeof hops) == 0 &&
         SetV4(fd, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0;
}

// The IPv6 options take int or unsigned values, where the IPv4 ones take a byte. Interface 0 lets
// the kernel choose where to join.
bool JoinV6(int fd, const tstTZGroup& group, uint8_t ttl) {
  const unsigned loop = 0;
  const int hops = ttl;
  ipv6_mreq join{};
  join.ipv6mr_multiaddr = group.stAddr6;
  join.ipv6mr_interface = 0;
  return SetV6(fd, IPV6_MULTICAST_LOOP, &loop, sizeof loop) == 0 &&
         SetV6(fd, IPV6_MULTICAST_HOPS, &hops, sizeof hops) == 0 &&
         SetV6(fd, IPV6_JOIN_GROUP, &join, sizeof join) == 0;
}

// Runs before each send, so every datagram leaves through the given interface. IPv4 passes an
// ip_mreqn with only the index set; IPv6 passes the bare index.
bool SelectInterface(const tstTZMulticast& mc, int interface_index) {
  const unsigned index = HostIndex(interface_index);
  if (index == 0) return false;
  if (mc.stGroup.nFamily == AF_INET) {
    ip_mreqn select{};
    select.imr_ifindex = static_cast<int>(index);
    return SetV4(mc.nSocket, IP_MULTICAST_IF, &select, sizeof select) == 0;
  }
  return SetV6(mc.nSocket, IPV6_MULTICAST_IF, &index, sizeof index) == 0;
}

}  // namespace

// Every index other than 0 maps to eth1.
const char* TZInterfaceName(int interface_index) { return interface_index == 0 ? "eth0" : "eth1"; }

bool TZInterfaceUsable(int interface_index, int family) {
  tstNetworkData data;
  if (GetNetworkData(TZInterfaceName(interface_index), &data) != 0) return false;
  // For IPv4, only the single IPv4 field is looked at.
  if (family == AF_INET) return std::strcmp(data.szIP, kNoInfo) != 0;
  if (std::strcmp(data.szIPv6Local, kNoInfo) != 0) return true;
  for (const auto& address : data.aszIPv6) {
    if (std::strcmp(address, kNoInfo) != 0) return true;
  }
  return false;
}

bool ParseTZGroup(const char* text, uint16_t port, tstTZGroup* group) {
  *group = tstTZGroup{};
  group->wPort = port;
  if (text == nullptr) return false;
  if (inet_pton(AF_INET, text, &group->stAddr4) == 1) {
    group->nFamily = AF_INET;
  } else if (inet_pton(AF_INET6, text, &group->stAddr6) == 1) {
    group->nFamily = AF_INET6;
  }
  return group->nFamily != 0;
}

int OpenTZMulticast(tstTZMulticast* mc, const tstTZGroup& group, uint8_t ttl) {
  // Any socket that is already open is closed first, so opening again after a configuration change
  // does not leave the old socket behind.
  CloseTZMulticast(mc);
  // A TTL of 0 is raised to 1 so that datagrams can leave the host.
  if (ttl == 0) ttl = 1;
  // Every family other than AF_INET6 is treated as IPv4, including the 0 left by a failed parse.
  const int family = group.nFamily == AF_INET6 ? AF_INET6 : AF_INET;
  const int fd = socket(family, SOCK_DGRAM, 0);
  if (fd < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "TZ-Server: socket error");
    return -1;
  }
  const bool joined = family == AF_INET ? JoinV4(fd, group, ttl) : JoinV6(fd, group, ttl);
  if (!joined) {
    PrintLogMsg(LOG_TYPE_ERROR, family == AF_INET ? "TZ-Server: setsockopt error 1 -> check GW  "
                                                  : "TZ-Server: setsockopt error 2 -> check GW  ");
    close(fd);
    return -1;
  }
  mc->nSocket = fd;
  mc->stGroup = group;
  // The stored family is the normalized one, so SendTZMulticast and LeaveTZMulticastGroup only
  // ever see AF_INET or AF_INET6.
  mc->stGroup.nFamily = family;
  mc->bJoined = true;
  return 0;
}

int SendTZMulticast(tstTZMulticast* mc, int interface_index, const uint8_t* data, size_t length) {
  const bool v4 = mc->stGroup.nFamily == AF_INET;
  if (!SelectInterface(*mc, interface_index)) {
    static constexpr const char* kErrors[2][2] = {
        {"TZ-Server: setsockopt error 3a -> check GW  ", "TZ-Server: setsockopt error 3b -> check GW  "},
        {"TZ-Server: setsockopt error 4a -> check GW  ", "TZ-Server: setsockopt error 4b -> check GW  "}};
    // The row follows the interface and the column the family. For example, eth0 with IPv4 logs
    // "3a", and eth1 with IPv6 logs "4b".
    PrintLogMsg(LOG_TYPE_ERROR, kErrors[interface_index == 0 ? 0 : 1][v4 ? 0 : 1]);
    return -1;
  }
  ssize_t sent;
  if (v4) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = mc->stGroup.stAddr4;
    to.sin_port = htons(mc->stGroup.wPort);
    sent = sendto(mc->nSocket, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } else {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_addr = mc->stGroup.stAddr6;
    to.sin6_port = htons(mc->stGroup.wPort);
    // A link-scoped group needs the interface as its scope.
    to.sin6_scope_id = HostIndex(interface_index);
    sent = sendto(mc->nSocket, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // A failed sendto is only printed and still returns 0. Only a failed interface selection returns
  // -1.
  if (sent < 0) perror(interface_index == 0 ? "sendto(nMulticastHandle) 1" : "sendto(nMulticastHandle) 2");
  return 0;
}

void LeaveTZMulticastGroup(tstTZMulticast* mc) {
  // Only an IPv4 group is dropped explicitly. For IPv6 the flag is cleared and the membership ends
  // when the socket is closed.
  if (mc->nSocket < 0 || !mc->bJoined) return;
  if (mc->stGroup.nFamily == AF_INET) {
    ip_mreq leave{};
    leave.imr_multiaddr = mc->stGroup.stAddr4;
    leave.imr_interface.s_addr = htonl(INADDR_ANY);
    SetV4(mc->nSocket, IP_DROP_MEMBERSHIP, &leave, sizeof leave);
  }
  mc->bJoined = false;
}

void CloseTZMulticast(tstTZMulticast* mc) {
  if (mc->nSocket < 0) return;
  // The group is left before the close. Setting nSocket to -1 afterwards makes a second call do
  // nothing.
  LeaveTZMulticastGroup(mc);
  close(mc->nSocket);
  mc->nSocket = -1;
  mc->bJoined = false;
}
