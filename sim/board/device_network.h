// The network namespace of a simulated device (scripts/devnet.sh makes it).
// A process of the device that runs in it (started with ORB_NET=ns) applies
// the device's network commands to the namespace's real interfaces; every
// other process keeps them in the journal only.
#pragma once

#include <string>

#include "sim/board/board.h"

namespace sim {

// Folder of the root's network state: "holder.pid", "netns" (the device's
// namespace), "hostns" (the one it was made from), "number".
constexpr const char* kNetStateDir = "board/net";

// The network namespace of process `pid` ("self" or a number) as
// "net:[...]"; "" when it cannot be read.
std::string NetNamespaceOf(const std::string& pid);

// True when the environment says the process was started in the device's
// namespace (ORB_NET=ns).
bool NetworkNamespaceRequested();

// True only when the process was started in the device's namespace AND its
// network namespace is the one recorded for this root AND that is neither
// the namespace the device's was made from nor (where it can be read) the
// one of the host's first process: the one test that guards every real
// change of interfaces, addresses, routes and kernel switches.
bool InDeviceNetwork(const Board& board);

// The host end of the device's eth`index` ("orbN0", "orbN1") while the
// root's namespace is alive (its holder runs in the namespace recorded);
// "" when there is none (no namespace, or eth1 paired with another device).
std::string HostEndOf(const Board& board, int index);

}  // namespace sim
