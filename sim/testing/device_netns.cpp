// The device's network namespace recorded for a root.
#include "sim/testing/device_netns.h"

#include "sim/board/device_network.h"
#include "sim/root/file_util.h"

namespace sim {

bool RecordNetworkNamespaces(const std::string& root, const std::string& device,
                             const std::string& host) {
  // MakeDirs runs first so the writes find the folder. The && chain stops at the first failure, so
  // netns may be written without hostns.
  const std::string dir = root + "/" + kNetStateDir;
  return MakeDirs(dir) && WriteWholeFile(dir + "/netns", device + "\n") &&
         WriteWholeFile(dir + "/hostns", host + "\n");
}

bool RecordDeviceNetwork(const std::string& root, pid_t holder) {
  // An empty text means the holder's namespace could not be read, and nothing is written.
  const std::string device = NetNamespaceOf(std::to_string(holder));
  return !device.empty() && RecordNetworkNamespaces(root, device, NetNamespaceOf("self"));
}

}  // namespace sim
