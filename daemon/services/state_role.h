// The role election of a redundant pair, once per 10 s cycle: a function of
// what this device and its partner's last telegram tell, so that the rules
// can be checked without devices. The thread feeds it (state_machine.h) and
// carries out the outcome on the shared values.
#pragma once

#include <cstdint>

enum class eRedRole : uint8_t { kNone, kMaster, kSlave };

// Role claims after this many cycles in a row (undecided device, or slave
// whose master is worse).
constexpr int ROLE_CLAIM_CYCLES = 3;
constexpr int ROLE_CLAIM_CYCLES_MAX = 127;

struct tstRoleInput {
  uint8_t byMode = 0;            // 1 serial and LAN, 2 serial only
  uint8_t byStratumLimit = 16;
  bool bOperatorMaster = false;  // the operator demands the master role
  uint8_t bySINECState = 0;      // 1 demands the slave role, 2 the master role
  bool bTeleReceived = false;    // a partner telegram came this cycle
  uint32_t lPartnerState = 0;    // the partner's lORBState
  uint32_t lPartnerMasterSince = 0;
  uint8_t byStratumLink = 0;     // the partner's stratum
  uint8_t byStratumORB = 16;     // own stratum
  uint8_t byStratumSource = 16;  // stratum of the time taken from the partner
  bool bPingAnswered = false;    // the partner-answers-ping flag
  bool bSerialLost = false;      // alarm 30
  bool bLanLost = false;         // alarm 31
  bool bTimeSet = false;         // lORBState bit 0x100
  bool bMacGreater = false;      // own MAC of "eth0" above the partner's
  uint32_t lNow = 0;             // Unix seconds
};

// What the election keeps from cycle to cycle.
struct tstRoleState {
  eRedRole eRole = eRedRole::kNone;
  uint32_t lMasterSince = 0;     // when this device last became master
  int nFailures = 0;
};

constexpr int ROLE_KEEP = -1;

struct tstRoleOutcome {
  const char* szLog = nullptr;   // the log line of a role change
  bool bRaiseAlarm32 = false;      // took the master role over: raise alarm 32
  bool bTookOperator = false;    // the operator's demand is taken (clear its bit)
  int nMasterOk = ROLE_KEEP;     // new bMasterOk (0 or 1) or ROLE_KEEP
  int nStratumORB = ROLE_KEEP;   // new own stratum or ROLE_KEEP
};

// One decision; updates state and tells what else changes.
tstRoleOutcome DecideRole(const tstRoleInput& in, tstRoleState& state);

// 1 when own is greater than partner, the six bytes compared unsigned from
// the first; else 0.
int CompareMacGreater(const uint8_t* own, const uint8_t* partner);
// The same with the own MAC of "eth0".
int CheckMacGreater(const uint8_t* partner);
