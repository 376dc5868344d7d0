// Whether the device's NTP programs may use the network: only in a network
// namespace of the device's own (started with ORB_NET=ns, and indeed in
// another namespace than the host's first process, where that can be
// read). Elsewhere ntpsec would serve the host's NTP port and ntpdate would
// ask servers through the host's network.
#pragma once

namespace sim {

bool InOwnNetwork();

}  // namespace sim
