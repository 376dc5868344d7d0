// The network services of the device: SSH, FTP and Telnet servers.
#pragma once

#include "src/orb_util/network_records.h"

// Starts or stops the SSH, FTP and Telnet servers by their init scripts, in
// this order, each as its flag says (non-zero = on).
void ResetNetworkServices(const tstNWServices* services);
