// Stand-in for the redundancy roles until the redundancy thread exists: on
// the simulated board only, the idle P_State takes the role named in the
// board file "/board/role" ("master", "slave" or "none", written by a test
// or `orbsim role`) once a second and sets the role bits of lORBState
// (0x10000 master, 0x20000 slave, neither for "none"). Without the file, or
// on the appliance, the bits are left as they are.
#pragma once

constexpr const char* SIM_ROLE_FILE = "/board/role";

// Reads the file and applies it (see above).
void ApplySimulatedRole();
