// The role election of the redundant pair.
#include "daemon/services/state_role.h"

#include <cstring>

#include "daemon/core/daemon_state.h"
#include "src/orb_util/network_status.h"

namespace {

// Values of byMode and of bySINECState that the rules test.
constexpr uint8_t kModeSerialOnly = 2;
constexpr uint8_t kSinecDemandsSlave = 1;
constexpr uint8_t kSinecDemandsMaster = 2;
constexpr size_t kMacLen = 6;

bool PartnerIs(const tstRoleInput& in, uint32_t bit) { return (in.lPartnerState & bit) != 0; }

// lMasterSince is set to the election time, which DecideMaster compares with the partner's. Alarm
// 32 is raised unless the caller clears it.
void TakeMaster(const tstRoleInput& in, tstRoleState& state, tstRoleOutcome& out, const char* log) {
  state.eRole = eRedRole::kMaster;
  state.lMasterSince = in.lNow;
  out.szLog = log;
  out.bRaiseAlarm32 = true;
}

// Counts a cycle towards a claim; the count stops at the claim's threshold so
// that a claim held back (time not set yet) is made as soon as it may be.
void CountFailure(tstRoleState& state) {
  if (state.nFailures < ROLE_CLAIM_CYCLES) ++state.nFailures;
}

// Because CountFailure stops at ROLE_CLAIM_CYCLES, the count is due from the cycle it reaches the
// threshold on.
bool ClaimDue(const tstRoleState& state) {
  return state.nFailures >= ROLE_CLAIM_CYCLES && state.nFailures <= ROLE_CLAIM_CYCLES_MAX;
}

void DecideMaster(const tstRoleInput& in, tstRoleState& state, tstRoleOutcome& out) {
  // Giving up leads to kNone, not kSlave. The next election as undecided sees the partner's MASTER
  // bit and becomes slave. Example: own lMasterSince 100 and partner's 150 give up the role.
  if (in.bySINECState == kSinecDemandsSlave && in.byMode != kModeSerialOnly) {
    state.eRole = eRedRole::kNone;
    out.szLog = "P_State: Set SLAVE 1";
  } else if (in.bTeleReceived && PartnerIs(in, ORB_STATE_RED_MASTER) &&
             state.lMasterSince <= in.lPartnerMasterSince) {
    // The device that became master later keeps the role.
    state.eRole = eRedRole::kNone;
    out.szLog = "P_State: Set SLAVE 2";
  }
}

// State 11 of the slave: three failures in a row take over.
void SlaveFailure(const tstRoleInput& in, tstRoleState& state, tstRoleOutcome& out) {
  // Until the claim is due, nMasterOk reports 0.
  CountFailure(state);
  if (ClaimDue(state)) {
    TakeMaster(in, state, out, "P_State: Set MASTER 6");
    state.nFailures = 0;
  } else {
    out.nMasterOk = 0;
  }
}

void DecideSlave(const tstRoleInput& in, tstRoleState& state, tstRoleOutcome& out) {
  // The rules are tried in order, and the first that holds decides.
  if (in.bySINECState == kSinecDemandsMaster) {
    TakeMaster(in, state, out, "P_State: Set MASTER 2");
  } else if (in.bPingAnswered) {
    TakeMaster(in, state, out, "P_State: Set MASTER 3");
  } else if (in.byMode != kModeSerialOnly && in.bSerialLost && in.bLanLost) {
    TakeMaster(in, state, out, "P_State: Set MASTER 8");
  } else if (in.byMode == kModeSerialOnly && in.bSerialLost) {
    TakeMaster(in, state, out, "P_State: Set MASTER 9");
    // Example: link stratum 2 and own ORB stratum 3 give own stratum 2.
    if (in.byStratumLink != 0 && in.byStratumORB == in.byStratumLink + 1) out.nStratumORB = in.byStratumLink;
  } else if (!in.bTeleReceived) {
    state.nFailures = 0;
  } else if (!PartnerIs(in, ORB_STATE_RED_MASTER) && !PartnerIs(in, ORB_STATE_RED_SLAVE)) {
    SlaveFailure(in, state, out);
  } else if (in.byStratumLimit < in.byStratumSource) {
    state.nFailures = 0;
  } else if (PartnerIs(in, ORB_STATE_RED_SLAVE)) {
    TakeMaster(in, state, out, "P_State: Set MASTER 4");
  } else if (in.byStratumSource < in.byStratumLink) {
    SlaveFailure(in, state, out);
  } else {
    out.nMasterOk = 1;
    state.nFailures = 0;
  }
}

void DecideUndecided(const tstRoleInput& in, tstRoleState& state, tstRoleOutcome& out) {
  // The claim needs the own ORB stratum within the limit and lower than the partner's, or equal
  // with the greater MAC, in consecutive cycles. Any other outcome resets the count.
  if (!in.bTeleReceived) {
    state.nFailures = 0;
  } else if (PartnerIs(in, ORB_STATE_RED_MASTER)) {
    out.nMasterOk = 1;
    state.eRole = eRedRole::kSlave;
    out.szLog = "P_State: Set SLAVE 3";
  } else if (in.byStratumLimit >= in.byStratumORB &&
             (in.byStratumORB < in.byStratumLink || (in.byStratumORB == in.byStratumLink && in.bMacGreater))) {
    CountFailure(state);
    // Without the time set, the count waits at the threshold, so the claim is made in the first
    // cycle the time is set.
    if (in.bTimeSet && ClaimDue(state)) {
      TakeMaster(in, state, out, "P_State: Set MASTER 7");
      state.nFailures = 0;
      out.bRaiseAlarm32 = false;  // a claim, not a take-over: no alarm 32
    }
  } else {
    state.nFailures = 0;
  }
}

}  // namespace

tstRoleOutcome DecideRole(const tstRoleInput& in, tstRoleState& state) {
  tstRoleOutcome out;
  // The operator's demand wins over every role, and no other rule is tried.
  if (in.bOperatorMaster) {
    out.bTookOperator = true;
    TakeMaster(in, state, out, "P_State: Set MASTER 1");
    return out;
  }
  switch (state.eRole) {
    case eRedRole::kMaster:
      DecideMaster(in, state, out);
      break;
    case eRedRole::kSlave:
      DecideSlave(in, state, out);
      break;
    case eRedRole::kNone:
      DecideUndecided(in, state, out);
      break;
  }
  return out;
}

int CompareMacGreater(const uint8_t* own, const uint8_t* partner) {
  // memcmp compares bytes as unsigned, and the first differing byte decides: 00:11:... against
  // 00:10:... gives 1. Equal MACs give 0.
  return std::memcmp(own, partner, kMacLen) > 0 ? 1 : 0;
}

int CheckMacGreater(const uint8_t* partner) {
  uint8_t own[kMacLen] = {};
  GetMACasNbr("eth0", own);
  return CompareMacGreater(own, partner);
}
