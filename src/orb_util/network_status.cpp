// The actual state of an interface: addresses, routes, resolver, host name.
#include "src/orb_util/network_status.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "src/orb_util/address_check.h"
#include "src/orb_util/network_files.h"
#include "src/orb_util/network_tables.h"

namespace {

// Placeholders for fields whose value cannot be read; the IPv6 gateway has its own.
constexpr const char* kNoInfo = "no info";
constexpr const char* kNoGateway = "no gw";
constexpr const char* kRouteFile = "/proc/net/route";
constexpr const char* kIPv6RouteFile = "/proc/net/ipv6_route";
// Room for the interface list of SIOCGIFCONF.
constexpr size_t kIfConfRoom = 1020;

// Copies with truncation to the field size and always ends with a NUL, as snprintf does.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// Every field gets a placeholder first, so any field a later read does not fill keeps "no info"
// (or "no gw").
void InitData(tstNetworkData* data) {
  SetText(data->szIP, kNoInfo);
  SetText(data->szGW, kNoInfo);
  SetText(data->szDNS, kNoInfo);
  SetText(data->szMask, kNoInfo);
  SetText(data->szMAC, kNoInfo);
  SetText(data->szBroadcast, kNoInfo);
  SetText(data->szDomain, kNoInfo);
  SetText(data->szHostname, kNoInfo);
  SetText(data->szIPv6Local, kNoInfo);
  for (auto& address : data->aszIPv6) SetText(address, kNoInfo);
  SetText(data->szIPv6GW, kNoGateway);
}

// A datagram socket for the interface ioctls, closed with the object.
class InterfaceSocket {
 public:
  // Opens the socket here; ok() reports whether that worked, and the callers check it before any
  // ioctl.
  InterfaceSocket() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~InterfaceSocket() {
    if (fd_ >= 0) plat::Close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // One SIOCGIF... request for the host interface `name`.
  bool Get(unsigned long request, const std::string& name, ifreq* ifr) const {
    // Clears the whole request before each ioctl, so nothing from an earlier answer is sent with
    // the next request.
    std::memset(ifr, 0, sizeof *ifr);
    std::snprintf(ifr->ifr_name, sizeof ifr->ifr_name, "%s", name.c_str());
    return plat::Ioctl(fd_, request, ifr) == 0;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string IPv4Text(const sockaddr& address) {
  sockaddr_in in;
  // Copies the generic address into the IPv4 form. An address that inet_ntop cannot print becomes
  // the empty string, which the callers test for.
  std::memcpy(&in, &address, sizeof in);
  char text[INET_ADDRSTRLEN] = "";
  if (inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) == nullptr) return std::string();
  return text;
}

bool AllZero(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// IPv6 addresses of the interface from the system's address list.
bool ReadIPv6Addresses(const std::string& name, tstNetworkData* data) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  size_t next = 0;
  // Only IPv6 entries of this interface count, and the loopback "::1" is skipped. Addresses
  // beginning "fe80" go to szIPv6Local, where the last one wins. The others fill aszIPv6 in list
  // order until NW_DATA_IPV6_COUNT are set, and any further ones are dropped.
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET6 ||
        entry->ifa_name == nullptr || name != entry->ifa_name) {
      continue;
    }
    sockaddr_in6 in6;
    std::memcpy(&in6, entry->ifa_addr, sizeof in6);
    char address[INET6_ADDRSTRLEN] = "";
    if (inet_ntop(AF_INET6, &in6.sin6_addr, address, sizeof address) == nullptr) continue;
    if (std::strcmp(address, "::1") == 0) continue;
    char text[NW_DATA_TEXT_LEN];
    SetText(text, address);
    if (entry->ifa_netmask != nullptr) {
      sockaddr_in6 mask6;
      std::memcpy(&mask6, entry->ifa_netmask, sizeof mask6);
      char mask[INET6_ADDRSTRLEN] = "";
      if (inet_ntop(AF_INET6, &mask6.sin6_addr, mask, sizeof mask) != nullptr) {
        // The mask text goes through CalcPrefix, which uses it up; a mask "ffff:ffff:ffff:ffff::"
        // appends "/64" to the address.
        std::snprintf(text, sizeof text, "%s/%i", address, CalcPrefix(mask));
      }
    }
    if (std::strncmp(address, "fe80", 4) == 0) {
      SetText(data->szIPv6Local, text);
    } else if (next < NW_DATA_IPV6_COUNT) {
      SetText(data->aszIPv6[next++], text);
    }
  }
  freeifaddrs(list);
  return true;
}

// IPv4 address, mask, broadcast address and MAC address.
void ReadInterface(const InterfaceSocket& sock, const std::string& name, tstNetworkData* data) {
  ifreq ifr;
  if (sock.Get(SIOCGIFADDR, name, &ifr)) SetText(data->szIP, IPv4Text(ifr.ifr_addr).c_str());
  if (sock.Get(SIOCGIFNETMASK, name, &ifr)) {
    const std::string mask = IPv4Text(ifr.ifr_netmask);
    // An all-ones host mask leaves the field at "no info".
    if (!mask.empty() && mask != "255.255.255.255") SetText(data->szMask, mask.c_str());
  }
  if (sock.Get(SIOCGIFFLAGS, name, &ifr) && (ifr.ifr_flags & IFF_BROADCAST) != 0 &&
      sock.Get(SIOCGIFBRDADDR, name, &ifr)) {
    const std::string broadcast = IPv4Text(ifr.ifr_broadaddr);
    if (!broadcast.empty() && broadcast != "0.0.0.0") SetText(data->szBroadcast, broadcast.c_str());
  }
  if (sock.Get(SIOCGIFHWADDR, name, &ifr)) {
    uint8_t mac[6];
    std::memcpy(mac, ifr.ifr_hwaddr.sa_data, sizeof mac);
    // An all-zero hardware address keeps "no info"; otherwise the text has dots between the six
    // hex pairs, such as "00.1a.2b.3c.4d.5e".
    if (!AllZero(mac, sizeof mac)) {
      std::snprintf(data->szMAC, sizeof data->szMAC, "%2.2x.%2.2x.%2.2x.%2.2x.%2.2x.%2.2x", mac[0],
                    mac[1], mac[2], mac[3], mac[4], mac[5]);
    }
  }
}

// Runs `line_handler` on every line of the device file; false (with the
// system error printed after `message`) when the file cannot be opened.
template <typename Handler>
bool ForEachLine(const char* path, const char* message, Handler line_handler) {
  FILE* file = plat::Fopen(path, "r");
  if (file == nullptr) {
    std::perror(message);
    return false;
  }
  char line[512];
  // Lines longer than the 511 characters the buffer holds reach the handler in pieces. A false
  // from the handler ends the walk early, and that still counts as success.
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (!line_handler(line)) break;
  }
  std::fclose(file);
  return true;
}

void ReadHostName(tstNetworkData* data) {
  FILE* file = plat::Fopen(KERNEL_HOSTNAME_FILE, "r");
  if (file == nullptr) return;
  char name[NW_DATA_TEXT_LEN];
  if (std::fgets(name, sizeof name, file) != nullptr) {
    // Removes the line end that the kernel file carries.
    name[std::strcspn(name, "\r\n")] = '\0';
    SetText(data->szHostname, name);
  }
  std::fclose(file);
}

// The SIOCGIFCONF entry of the host interface `name` (interfaces with an
// IPv4 address); false when there is none.
bool FindConfEntry(const InterfaceSocket& sock, const std::string& name, ifreq* found) {
  // The array holds one entry more than the room announced in ifc_len; the kernel's reply in
  // ifc_len tells how many entries it filled.
  ifreq entries[kIfConfRoom / sizeof(ifreq) + 1];
  ifconf conf;
  std::memset(&conf, 0, sizeof conf);
  conf.ifc_len = static_cast<int>(kIfConfRoom);
  conf.ifc_req = entries;
  if (plat::Ioctl(sock.fd(), SIOCGIFCONF, &conf) != 0) return false;
  const size_t count = static_cast<size_t>(conf.ifc_len) / sizeof(ifreq);
  for (size_t i = 0; i < count; ++i) {
    // Only interfaces with an IPv4 address appear in this list, and the first entry with the name
    // is taken.
    if (std::strncmp(entries[i].ifr_name, name.c_str(), IFNAMSIZ) == 0) {
      *found = entries[i];
      return true;
    }
  }
  return false;
}

// The MAC address of an interface that has an IPv4 address.
bool FindMAC(const InterfaceSocket& sock, const std::string& name, uint8_t* mac) {
  ifreq ifr;
  // The list lookup only requires an IPv4 address; the hardware address itself comes from
  // SIOCGIFHWADDR, which overwrites ifr.
  if (!FindConfEntry(sock, name, &ifr) || !sock.Get(SIOCGIFHWADDR, name, &ifr)) return false;
  std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
  return true;
}

}  // namespace

int GetNetworkData(const char* interface_name, tstNetworkData* data) {
  if (interface_name == nullptr || data == nullptr) return -1;
  InitData(data);
  // The settings' name is mapped to the host's interface name before any lookup, and all later
  // reads use that name.
  const std::string name = plat::HostInterfaceName(interface_name);
  ReadHostName(data);
  // The host name is read regardless of the interface. A failure here or later returns -1, but
  // fields already filled stay in *data.
  if (!ReadIPv6Addresses(name, data)) return -1;
  InterfaceSocket sock;
  if (!sock.ok()) return -1;
  ReadInterface(sock, name, data);

  bool found = false;
  // The walk stops at the first line the parser accepts.
  if (!ForEachLine(kRouteFile, "GetNetworkData: /proc/net/route", [&](const char* line) {
        found = ParseDefaultRoute(line, name.c_str(), data->szGW, sizeof data->szGW);
        return !found;
      })) {
    return -1;
  }
  found = false;
  if (!ForEachLine(kIPv6RouteFile, "GetNetworkData: /proc/net/ipv6_route", [&](const char* line) {
        found = ParseDefaultIPv6Route(line, name.c_str(), data->szIPv6GW, sizeof data->szIPv6GW);
        return !found;
      })) {
    return -1;
  }
  // Unlike the route tables, the resolver file is read to its end.
  if (!ForEachLine(RESOLV_CONF_FILE, "GetNetworkData: /etc/resolv.conf", [&](const char* line) {
        // The last entries count: every one overwrites the one before.
        ParseResolvLine(line, data->szDNS, data->szDomain, sizeof data->szDNS);
        return true;
      })) {
    return -1;
  }
  // Each of the three files has to open; if one cannot, the result is -1 even though the fields
  // before it are filled.
  return 0;
}

// Always returns 0. *address receives s_addr as stored, in network byte order, only when the
// interface has an IPv4 entry; otherwise it keeps what the caller put there.
int GetIPasNbr(const char* interface_name, uint32_t* address) {
  if (interface_name == nullptr || address == nullptr) return 0;
  InterfaceSocket sock;
  ifreq ifr;
  if (sock.ok() && FindConfEntry(sock, plat::HostInterfaceName(interface_name), &ifr)) {
    sockaddr_in in;
    std::memcpy(&in, &ifr.ifr_addr, sizeof in);
    *address = in.sin_addr.s_addr;
  }
  return 0;
}

int GetMACasNbr(const char* interface_name, uint8_t* mac) {
  InterfaceSocket sock;
  // A socket failure gives -1 before the arguments are looked at; null arguments, or an interface
  // without an IPv4 address, give 0 with mac untouched.
  if (!sock.ok()) return -1;
  if (interface_name == nullptr || mac == nullptr) return 0;
  uint8_t found[6];
  if (FindMAC(sock, plat::HostInterfaceName(interface_name), found)) std::memcpy(mac, found, sizeof found);
  return 0;
}

int GetMACAddr(const char* interface_name, char* text, size_t size) {
  InterfaceSocket sock;
  if (!sock.ok()) return -1;
  if (interface_name == nullptr || text == nullptr) return 0;
  uint8_t mac[6];
  // Writes "MAC: " and six colon-separated hex pairs, cut to size; text stays untouched when no
  // address is found or it is all zero.
  if (FindMAC(sock, plat::HostInterfaceName(interface_name), mac) && !AllZero(mac, sizeof mac)) {
    std::snprintf(text, size, "MAC: %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
  }
  return 0;
}
