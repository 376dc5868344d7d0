// "/etc/network/interfaces" as the device's network scripts read it: the
// "auto" interfaces and the "iface" stanzas with their options and "up"
// commands (the subset the daemon writes).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sim {

struct InterfaceStanza {
  std::string name;    // "eth0"
  std::string family;  // "inet", "inet6"
  std::string method;  // "static", "dhcp", "loopback", ...
  std::map<std::string, std::string> options;  // "address" -> "198.18.1.2"
  std::vector<std::string> up;                 // "up" commands, in order
};

struct InterfacesFile {
  std::vector<std::string> autos;
  std::vector<InterfaceStanza> stanzas;
};

// Parses the text of the file. Comments and blank lines are skipped; an
// option or "up" line belongs to the stanza above it (none before the first
// stanza: it is dropped).
InterfacesFile ParseInterfacesFile(const std::string& text);

// Prefix length of a dotted IPv4 mask ("255.255.255.0" -> 24), or of a
// decimal prefix ("64" -> 64); -1 when it is neither.
int PrefixOfMask(const std::string& mask);

}  // namespace sim
