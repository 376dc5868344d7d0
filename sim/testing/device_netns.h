// Test helper: a device root told which network namespace is its device's,
// in the state files that scripts/devnet.sh writes ("netns", "hostns" in
// board/net), so that InDeviceNetwork holds in a namespace the test made.
#pragma once

#include <sys/types.h>

#include <string>

namespace sim {

// Records `device` as the device's namespace and `host` as the one it was
// made from ("net:[...]" texts); false when a file cannot be written.
bool RecordNetworkNamespaces(const std::string& root, const std::string& device,
                             const std::string& host);

// Records the namespace of process `holder` as the device's, made from this
// process's namespace.
bool RecordDeviceNetwork(const std::string& root, pid_t holder);

}  // namespace sim
