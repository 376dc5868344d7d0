// The host's interfaces and routes as the simulated device sees them.
#include "sim/board/host_network.h"

#include <net/if.h>

#include <cstdlib>

#include "sim/board/device_network.h"

namespace sim {
namespace {

constexpr const char* kDefaultHostInterface = "lo";

// The interface named in an environment variable; the default when it is
// unset, empty or no interface name (too long, or with a '/' or a blank).
std::string FromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] == '\0') return kDefaultHostInterface;
  std::string name = value;
  if (name.size() >= IFNAMSIZ || name.find_first_of("/ \t\n") != std::string::npos) {
    return kDefaultHostInterface;
  }
  return name;
}

}  // namespace

std::string HostInterfaceOf(const std::string& device_name) {
  if (NetworkNamespaceRequested()) return device_name;
  if (device_name == "eth0") return FromEnvironment("ORB_ETH0");
  if (device_name == "eth1") return FromEnvironment("ORB_ETH1");
  return device_name;
}

bool IsHostNetworkPath(const std::string& device_path) {
  return device_path.compare(0, 10, "/proc/net/") == 0 && device_path.find("/..") == std::string::npos;
}

}  // namespace sim
