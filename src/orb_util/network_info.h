// Publication of the actual network state of eth0 and eth1 in the Shared
// data area (the OFS_NWINFO0_ and OFS_NWINFO1_ slots), for the menu program,
// the display and the SNMP agent.
#pragma once

// Reads the state of both interfaces (GetNetworkData) and writes addresses,
// gateways, mask, DNS server, host name, domain and IPv6 addresses into their
// slots, with the configured DHCP flag (1 = DHCP) of each. An interface whose
// state cannot be read is left as it was. The link slots belong to the
// supervision and are not touched.
void FillNWInfo();
