// Test hook overriding the redundancy roles: on the simulated board only,
// while the board file "/board/role" exists ("master", "slave" or "none",
// written by a test or `orbsim role`), P_State leaves its election and sets
// the role bits of lORBState from it once a second (0x10000 master, 0x20000
// slave, neither for "none"; an unknown word leaves them). Without the
// file, or on the appliance, the election decides.
#pragma once

constexpr const char* SIM_ROLE_FILE = "/board/role";

// Reads the file and applies it (see above): true when the file is there
// (the role is the stand-in's), false without it or on the appliance.
bool ApplySimulatedRole();
