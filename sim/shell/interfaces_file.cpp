// Reading "/etc/network/interfaces".
#include "sim/shell/interfaces_file.h"

#include <arpa/inet.h>

#include <cstdint>
#include <sstream>

namespace sim {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so a line ending in "\r" still matches
// its keyword. A line that is all blanks gives "", e.g. " eth0\r" -> "eth0".
std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The rest of the line after its first word, trimmed.
std::string RestAfterWord(const std::string& line) {
  const size_t blank = line.find_first_of(" \t");
  // A one-word line such as "up" alone has no blank after it and gives "".
  return blank == std::string::npos ? "" : Trim(line.substr(blank));
}

bool IsDecimal(const std::string& text) {
  return !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

InterfacesFile ParseInterfacesFile(const std::string& text) {
  InterfacesFile file;
  std::istringstream lines(text);
  std::string raw;
  // Points into file.stanzas. It is set again to back() after every push_back, because push_back
  // may move the elements and leave an older pointer dangling.
  InterfaceStanza* current = nullptr;
  while (std::getline(lines, raw)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "auto") {
      std::string name;
      while (words >> name) file.autos.push_back(name);
      // An "auto" line ends the open stanza, so option lines after it are dropped until the next
      // "iface".
      current = nullptr;
    } else if (keyword == "iface") {
      InterfaceStanza stanza;
      // Missing words leave name, family or method empty; the stanza is still added.
      words >> stanza.name >> stanza.family >> stanza.method;
      file.stanzas.push_back(stanza);
      current = &file.stanzas.back();
    } else if (current == nullptr) {
      continue;
    } else if (keyword == "up") {
      current->up.push_back(RestAfterWord(line));
    } else {
      // A repeated option keeps only its last value.
      current->options[keyword] = RestAfterWord(line);
    }
  }
  return file;
}

int PrefixOfMask(const std::string& mask) {
  if (IsDecimal(mask)) {
    const int prefix = std::stoi(mask);
    // Up to 128 is accepted so IPv6 prefixes pass; IPv4 callers must reject anything above 32
    // themselves.
    return prefix <= 128 ? prefix : -1;
  }
  in_addr address;
  if (inet_pton(AF_INET, mask.c_str(), &address) != 1) return -1;
  const uint32_t bits = ntohl(address.s_addr);
  int prefix = 0;
  while (prefix < 32 && (bits & (0x80000000u >> prefix)) != 0) ++prefix;
  // A mask with a hole ("255.0.255.0") is no mask.
  const uint32_t expected = prefix == 0 ? 0 : ~0u << (32 - prefix);
  return bits == expected ? prefix : -1;
}

}  // namespace sim
