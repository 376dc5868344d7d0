// The version texts of the device: production data, the version records of
// the kernel, modules and programs, the root file system's build, the FPGA,
// the SNMP master agent, the language file and the season tables, and the
// firmware version built from their indices. FillVersionsData publishes them
// into the Shared data area (poConfigData) and rewrites
// "/var/log/versions.log"; it runs in the configuration thread at start and
// whenever the language changes.
#pragma once

void FillVersionsData();
