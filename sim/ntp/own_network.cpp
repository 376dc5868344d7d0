// The network check of the device's NTP programs.
#include "sim/ntp/own_network.h"

#include <unistd.h>

#include <string>

#include "sim/board/device_network.h"

namespace sim {
namespace {

// "net:[...]" of a process, "" when it cannot be read.
std::string NetNamespace(const char* pid) {
  char target[64];
  std::string link = std::string("/proc/") + pid + "/ns/net";
  ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

}  // namespace

bool InOwnNetwork() {
  if (!NetworkNamespaceRequested()) return false;
  std::string own = NetNamespace("self");
  std::string first = NetNamespace("1");
  return !own.empty() && (first.empty() || own != first);
}

}  // namespace sim
