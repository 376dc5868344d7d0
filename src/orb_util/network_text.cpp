// The contents of the network files.
#include "src/orb_util/network_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "src/orb_util/address_check.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/shell_quote.h"

namespace {

// printf into a string.
void Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* text, const char* format, ...) {
  // Each formatted piece is cut at 255 characters before it is appended.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *text += line;
}

struct Quad {
  unsigned octet[4] = {0, 0, 0, 0};
};

Quad ParseQuad(const char* text) {
  Quad quad;
  // A null or unparsable text gives the all-zero Quad, so it counts as 0.0.0.0.
  if (text == nullptr ||
      std::sscanf(text, "%u.%u.%u.%u", &quad.octet[0], &quad.octet[1], &quad.octet[2],
                  &quad.octet[3]) != 4) {
    return Quad();
  }
  for (unsigned& octet : quad.octet) octet &= 255;
  return quad;
}

std::string QuadText(const Quad& quad) {
  std::string text;
  Append(&text, "%u.%u.%u.%u", quad.octet[0], quad.octet[1], quad.octet[2], quad.octet[3]);
  return text;
}

bool HasIPv6(const char* address) { return !IsZeroIPv6Text(address); }

// "iface ethN inet dhcp" or "... static" with its lines, and the IPv6 and
// autoconfiguration lines of one interface.
void AppendInterface(std::string* text, const tstNWConfig& config, int index, const uint8_t* mac) {
  // MakeInterfacesText passes only index 0 and 1, and the "ethN" names in the output come from
  // this index.
  const tstNWInterface& nw = config.astIF[index];
  Append(text, "auto eth%d\n", index);
  const bool dhcp = nw.byDHCP_V4 != 0;
  Append(text, "iface eth%d inet %s\n", index, dhcp ? "dhcp" : "static");
  // Only eth1 gets a hwaddress line from the given bytes; eth0 is written without one.
  if (index == 1 && mac != nullptr) {
    Append(text, "           hwaddress ether %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x\n", mac[0], mac[1],
           mac[2], mac[3], mac[4], mac[5]);
  }
  // A DHCP interface only announces the host name; address, mask, network, broadcast and gateway
  // lines are written for static interfaces alone.
  if (dhcp) {
    Append(text, "                hostname %s\n", config.szHostname);
  } else {
    const char* mask = nw.szMask_V4;
    // The network and broadcast lines below use the substituted mask, so they stay consistent with
    // the netmask line.
    if (std::strcmp(mask, "0.0.0.0") == 0) {
      mask = "255.255.255.0";
      PrintLogMsgF(LOG_TYPE_ERROR, "Subnetmask eth%d 0.0.0.0!", index);
    }
    Append(text, "                address %s\n", nw.szIP_V4);
    Append(text, "                netmask %s\n", mask);
    Append(text, "                network %s\n", IPv4Network(nw.szIP_V4, mask).c_str());
    Append(text, "                broadcast %s\n", IPv4Broadcast(nw.szIP_V4, mask).c_str());
    // eth0's default route gets metric 0 and eth1's metric 10, so eth0's gateway wins when both
    // are static.
    Append(text, "up route add default gw %s metric %d\n", nw.szGW_V4, index == 0 ? 0 : 10);
  }
  // Only IPv6 address 1 and gateway 1 are written here; address 2 is not used.
  if (HasIPv6(nw.szIP1_V6)) {
    Append(text, "iface eth%d inet6 static\n", index);
    Append(text, "                 address %s\n", nw.szIP1_V6);
    Append(text, "                 netmask %i\n", nw.byPrefix1_V6);
    if (HasIPv6(nw.szGW1_V6)) Append(text, "                 gateway %s\n", nw.szGW1_V6);
  }
  const int autoconf = nw.byAutoconf != 0 ? 1 : 0;
  const char* scopes[] = {index == 0 ? "eth0" : "eth1", "default"};
  for (const char* scope : scopes) {
    // Autoconfiguration and router advertisements are switched together for the interface and for
    // "default"; "|| true" keeps a failing sysctl from ending the command with an error status.
    Append(text, "up sysctl -w net.ipv6.conf.%s.autoconf=%d > /dev/null || true\n", scope, autoconf);
    Append(text, "up sysctl -w net.ipv6.conf.%s.accept_ra=%d > /dev/null || true\n", scope, autoconf);
  }
}

}  // namespace

std::string IPv4Network(const char* address, const char* mask) {
  const Quad a = ParseQuad(address);
  const Quad m = ParseQuad(mask);
  Quad network;
  for (int i = 0; i < 4; ++i) network.octet[i] = a.octet[i] & m.octet[i];
  return QuadText(network);
}

std::string IPv4Broadcast(const char* address, const char* mask) {
  const Quad a = ParseQuad(address);
  const Quad m = ParseQuad(mask);
  Quad broadcast;
  for (int i = 0; i < 4; ++i) broadcast.octet[i] = (a.octet[i] & m.octet[i]) + (~m.octet[i] & 255);
  return QuadText(broadcast);
}

std::string MakeInterfacesText(const tstNWConfig& config, const uint8_t* mac) {
  std::string text =
      "# The loopback interface\n"
      "auto lo\n"
      "iface lo inet loopback\n"
      "\n"
      "# Wired or wireless interfaces\n";
  AppendInterface(&text, config, 0, mac);
  AppendInterface(&text, config, 1, mac);
  text += "\n";
  // ICMP redirects are refused for all, default, both interfaces and loopback.
  for (const char* scope : {"all", "default", "eth0", "eth1", "lo"}) {
    Append(&text, "up sysctl -w net.ipv4.conf.%s.accept_redirects=0 > /dev/null || true\n", scope);
  }
  return text;
}

std::string MakeHostnameText(const tstNWConfig& config) {
  // strnlen stops at the end of the field, so an unterminated host name is not read past its
  // array.
  return std::string(config.szHostname, strnlen(config.szHostname, sizeof config.szHostname)) + "\n";
}

std::string MakeResolvConfText(const tstNWConfig& config) {
  const tstNWInterface& eth0 = config.astIF[0];
  std::string text;
  // The search line is written even when the domain is empty.
  Append(&text, "search %s\n", config.szDomain);
  if (eth0.szDNS_V4[0] != '\0') Append(&text, "nameserver %s\n", eth0.szDNS_V4);
  if (eth0.szDNS_V6[0] != '\0') Append(&text, "nameserver %s\n", eth0.szDNS_V6);
  return text;
}

std::string MakeDhcpv6ConfText(const tstNWConfig& config) {
  std::string text;
  for (int index = 0; index < 2; ++index) {
    if (config.astIF[index].byDHCP_V6 == 0) continue;
    // The ia-na and id-assoc numbers equal the interface index, pairing each interface with its
    // own association.
    Append(&text,
           "interface eth%d {\n"
           "\tsend ia-na %d;\n"
           "\trequest domain-name-servers;\n"
           "\trequest domain-name;\n"
           "\tscript \"/etc/network/dhcp6c-script\";\n"
           "};\n"
           "\n"
           "id-assoc na %d {\n"
           "};\n"
           "\n",
           index, index, index);
  }
  return text;
}

std::string MakeDhcp6cCommand(const tstNWConfig& config) {
  std::string command = "dhcp6c -c /etc/dhcpv6.conf";
  bool any = false;
  for (int index = 0; index < 2; ++index) {
    if (config.astIF[index].byDHCP_V6 == 0) continue;
    command += index == 0 ? " eth0" : " eth1";
    any = true;
  }
  // An empty result tells the caller no client is to be started, rather than a command without
  // interfaces.
  return any ? command : std::string();
}

std::string MakeIPv6AddrCommand(const tstNWConfig& config) {
  const tstNWInterface& eth0 = config.astIF[0];
  if (!HasIPv6(eth0.szIP1_V6)) return std::string();
  std::string address;
  Append(&address, "%s/%i", eth0.szIP1_V6, eth0.byPrefix1_V6);
  std::string quoted;
  // The address goes into the command only as one quoted shell word; when quoting fails the whole
  // command is dropped.
  if (!ShellQuote(address.c_str(), &quoted)) return std::string();
  return "ip -6 addr add " + quoted + " dev eth0";
}
