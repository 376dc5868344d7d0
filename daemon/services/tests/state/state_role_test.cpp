// The role election: its rules case by case, and two devices that feed each
// other's telegrams through it cycle by cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "daemon/core/daemon_state.h"
#include "daemon/services/state_role.h"

namespace {

// The partner's role travels as these state bits in lPartnerState, and 0 there stands for a
// partner without a role. Device::Bits below maps roles the same way.
constexpr uint32_t kMaster = ORB_STATE_RED_MASTER;
constexpr uint32_t kSlave = ORB_STATE_RED_SLAVE;
// A fixed clock for every case, so that master-since values can be written as offsets from it,
// such as kNow - 100 for a partner that became master earlier.
constexpr uint32_t kNow = 1000000;

// A slave in mode 1 whose partner is a good master: it stays slave.
tstRoleInput SlaveInput() {
  // The baseline all cases start from. In mode 1, a telegram has arrived from a master whose link
  // stratum 1 is better than the own stratum 2, under a limit of 16. Unchanged, it yields the case
  // "slave with a good master": the device stays slave, nMasterOk is 1 and the failure count is
  // reset to 0.
  tstRoleInput in;
  in.byMode = 1;
  in.byStratumLimit = 16;
  in.bTeleReceived = true;
  in.lPartnerState = kMaster;
  in.lPartnerMasterSince = kNow - 100;
  in.byStratumLink = 1;
  in.byStratumORB = 2;
  in.byStratumSource = 1;
  in.bTimeSet = true;
  in.lNow = kNow;
  return in;
}

// One rule check: the role and failure count before, a change to the baseline input, and the
// expected role, log text, alarm 32 flag, nMasterOk and failure count after.
struct Case {
  const char* name;
  eRedRole before;
  // Consecutive failing cycles carried in tstRoleState. The cases show a slave counting 0 to 1 on
  // a first failure and switching to master when it arrives with 2.
  int failuresBefore;
  void (*change)(tstRoleInput&);
  eRedRole after;
  const char* log;      // nullptr: none
  bool alarm32;
  int masterOk;         // ROLE_KEEP, 0, 1
  int failuresAfter;
};

// Leaves the baseline untouched, for cases that differ only in the role or count before.
void Same(tstRoleInput&) {}

// Worked example, "master: partner master since later": the own lMasterSince is kNow - 10 and the
// partner's is kNow - 5. The partner became master later, so the own device drops to undecided and
// logs "Set SLAVE 2". With kNow - 500 it keeps the role, and without a telegram it ignores the
// partner's claim. The SINEC state 1 demands slave and 2 demands master, but 1 is ignored in mode
// 2. An undecided device with the better stratum claims master only when it arrives with 2
// failures and its time is set. When the time is not set, the count grows to 3 instead.
const Case kCases[] = {
    // operator
    {"operator over slave", eRedRole::kSlave, 0, [](tstRoleInput& in) { in.bOperatorMaster = true; },
     eRedRole::kMaster, "P_State: Set MASTER 1", true, ROLE_KEEP, 0},
    {"operator over undecided", eRedRole::kNone, 2, [](tstRoleInput& in) { in.bOperatorMaster = true; },
     eRedRole::kMaster, "P_State: Set MASTER 1", true, ROLE_KEEP, 2},
    // master
    {"master stays", eRedRole::kMaster, 0, [](tstRoleInput& in) { in.lPartnerState = kSlave; }, eRedRole::kMaster,
     nullptr, false, ROLE_KEEP, 0},
    {"master: SINEC demands slave", eRedRole::kMaster, 0, [](tstRoleInput& in) { in.bySINECState = 1; },
     eRedRole::kNone, "P_State: Set SLAVE 1", false, ROLE_KEEP, 0},
    {"master: SINEC ignored in mode 2", eRedRole::kMaster, 0,
     [](tstRoleInput& in) { in.bySINECState = 1, in.byMode = 2, in.lPartnerState = kSlave; }, eRedRole::kMaster,
     nullptr, false, ROLE_KEEP, 0},
    {"master: partner master since later", eRedRole::kMaster, 0,
     [](tstRoleInput& in) { in.lPartnerMasterSince = kNow - 5; }, eRedRole::kNone, "P_State: Set SLAVE 2", false,
     ROLE_KEEP, 0},
    {"master: partner master since earlier", eRedRole::kMaster, 0,
     [](tstRoleInput& in) { in.lPartnerMasterSince = kNow - 500; }, eRedRole::kMaster, nullptr, false, ROLE_KEEP, 0},
    {"master: partner master but no telegram", eRedRole::kMaster, 0,
     [](tstRoleInput& in) { in.lPartnerMasterSince = kNow - 5, in.bTeleReceived = false; }, eRedRole::kMaster,
     nullptr, false, ROLE_KEEP, 0},
    // slave, in the order of the rules
    {"slave with a good master", eRedRole::kSlave, 2, Same, eRedRole::kSlave, nullptr, false, 1, 0},
    {"slave: SINEC demands master", eRedRole::kSlave, 0, [](tstRoleInput& in) { in.bySINECState = 2; },
     eRedRole::kMaster, "P_State: Set MASTER 2", true, ROLE_KEEP, 0},
    {"slave: partner answers ping only", eRedRole::kSlave, 0, [](tstRoleInput& in) { in.bPingAnswered = true; },
     eRedRole::kMaster, "P_State: Set MASTER 3", true, ROLE_KEEP, 0},
    {"slave mode 1: both links lost", eRedRole::kSlave, 0,
     [](tstRoleInput& in) { in.bSerialLost = in.bLanLost = true; }, eRedRole::kMaster, "P_State: Set MASTER 8",
     true, ROLE_KEEP, 0},
    {"slave mode 1: serial lost only", eRedRole::kSlave, 0, [](tstRoleInput& in) { in.bSerialLost = true; },
     eRedRole::kSlave, nullptr, false, 1, 0},
    {"slave mode 2: serial lost", eRedRole::kSlave, 0, [](tstRoleInput& in) { in.byMode = 2, in.bSerialLost = true; },
     eRedRole::kMaster, "P_State: Set MASTER 9", true, ROLE_KEEP, 0},
    {"slave: no telegram", eRedRole::kSlave, 2, [](tstRoleInput& in) { in.bTeleReceived = false; }, eRedRole::kSlave,
     nullptr, false, ROLE_KEEP, 0},
    {"slave: partner undecided, 1st", eRedRole::kSlave, 0, [](tstRoleInput& in) { in.lPartnerState = 0; },
     eRedRole::kSlave, nullptr, false, 0, 1},
    {"slave: partner undecided, 3rd", eRedRole::kSlave, 2, [](tstRoleInput& in) { in.lPartnerState = 0; },
     eRedRole::kMaster, "P_State: Set MASTER 6", true, ROLE_KEEP, 0},
    {"slave: own source above the limit", eRedRole::kSlave, 2,
     [](tstRoleInput& in) { in.byStratumLimit = 4, in.byStratumSource = 5, in.lPartnerState = kSlave; },
     eRedRole::kSlave, nullptr, false, ROLE_KEEP, 0},
    {"slave: partner slave too", eRedRole::kSlave, 0, [](tstRoleInput& in) { in.lPartnerState = kSlave; },
     eRedRole::kMaster, "P_State: Set MASTER 4", true, ROLE_KEEP, 0},
    {"slave: master worse, 1st", eRedRole::kSlave, 0,
     [](tstRoleInput& in) { in.byStratumLink = 3, in.byStratumSource = 1; }, eRedRole::kSlave, nullptr, false, 0, 1},
    {"slave: master worse, 3rd", eRedRole::kSlave, 2,
     [](tstRoleInput& in) { in.byStratumLink = 3, in.byStratumSource = 1; }, eRedRole::kMaster,
     "P_State: Set MASTER 6", true, ROLE_KEEP, 0},
    {"slave: master as good", eRedRole::kSlave, 1,
     [](tstRoleInput& in) { in.byStratumLink = 3, in.byStratumSource = 3; }, eRedRole::kSlave, nullptr, false, 1, 0},
    // undecided
    {"undecided: no telegram", eRedRole::kNone, 2, [](tstRoleInput& in) { in.bTeleReceived = false; },
     eRedRole::kNone, nullptr, false, ROLE_KEEP, 0},
    {"undecided: partner master", eRedRole::kNone, 2, Same, eRedRole::kSlave, "P_State: Set SLAVE 3", false, 1, 2},
    {"undecided: better stratum, 3rd", eRedRole::kNone, 2,
     [](tstRoleInput& in) { in.lPartnerState = 0, in.byStratumORB = 1, in.byStratumLink = 2; }, eRedRole::kMaster,
     "P_State: Set MASTER 7", false, ROLE_KEEP, 0},
    {"undecided: better stratum, 2nd", eRedRole::kNone, 1,
     [](tstRoleInput& in) { in.lPartnerState = 0, in.byStratumORB = 1, in.byStratumLink = 2; }, eRedRole::kNone,
     nullptr, false, ROLE_KEEP, 2},
    {"undecided: better, time not set", eRedRole::kNone, 2,
     [](tstRoleInput& in) { in.lPartnerState = 0, in.byStratumORB = 1, in.byStratumLink = 2, in.bTimeSet = false; },
     eRedRole::kNone, nullptr, false, ROLE_KEEP, 3},
    {"undecided: equal stratum, greater MAC", eRedRole::kNone, 2,
     [](tstRoleInput& in) { in.lPartnerState = 0, in.byStratumORB = in.byStratumLink = 5, in.bMacGreater = true; },
     eRedRole::kMaster, "P_State: Set MASTER 7", false, ROLE_KEEP, 0},
    {"undecided: equal stratum, smaller MAC", eRedRole::kNone, 2,
     [](tstRoleInput& in) { in.lPartnerState = 0, in.byStratumORB = in.byStratumLink = 5; }, eRedRole::kNone,
     nullptr, false, ROLE_KEEP, 0},
    {"undecided: worse stratum", eRedRole::kNone, 2,
     [](tstRoleInput& in) { in.lPartnerState = 0, in.byStratumORB = 3, in.byStratumLink = 2; }, eRedRole::kNone,
     nullptr, false, ROLE_KEEP, 0},
    {"undecided: own stratum above the limit", eRedRole::kNone, 2,
     [](tstRoleInput& in) { in.lPartnerState = 0, in.byStratumORB = 9, in.byStratumLink = 10, in.byStratumLimit = 8; },
     eRedRole::kNone, nullptr, false, ROLE_KEEP, 0},
};

TEST(DecideRole, Rules) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tstRoleInput in = SlaveInput();
    c.change(in);
    tstRoleState state;
    state.eRole = c.before;
    // 77 marks the value for a device that was not master, so the check below can tell whether
    // DecideRole overwrote it.
    state.lMasterSince = c.before == eRedRole::kMaster ? kNow - 10 : 77;
    state.nFailures = c.failuresBefore;
    const tstRoleOutcome out = DecideRole(in, state);
    EXPECT_EQ(state.eRole, c.after);
    // A missing log is mapped to "-" on both sides, so that nullptr and text compare as strings.
    EXPECT_EQ(std::string(out.szLog != nullptr ? out.szLog : "-"), std::string(c.log != nullptr ? c.log : "-"));
    EXPECT_EQ(out.bRaiseAlarm32, c.alarm32);
    EXPECT_EQ(out.nMasterOk, c.masterOk);
    EXPECT_EQ(state.nFailures, c.failuresAfter);
    // The outcome reports the operator take-over exactly when the input asked for it, whatever
    // role came before.
    EXPECT_EQ(out.bTookOperator, in.bOperatorMaster);
    const bool becameMaster = c.after == eRedRole::kMaster && c.before != eRedRole::kMaster;
    // lMasterSince becomes lNow only on a change into master. A master keeps its kNow - 10, and
    // every other device keeps the 77 marker.
    EXPECT_EQ(state.lMasterSince, becameMaster ? kNow : (c.before == eRedRole::kMaster ? kNow - 10 : 77u));
  }
}

// Taking over in mode 2, the own stratum takes the partner's when it was one
// worse (the slave's stratum is the master's + 1).
TEST(DecideRole, SerialOnlyTakeOverStratum) {
  // In mode 2 with the serial link lost, the slave takes over. Its new stratum is the link's only
  // in case {2, 3}, where the own stratum is exactly one worse. The own stratum of 4, an equal
  // one, and link 0 with own 1 all leave nStratumORB at ROLE_KEEP.
  struct StratumCase {
    uint8_t link;
    uint8_t own;
    int after;
  } const cases[] = {{2, 3, 2}, {2, 4, ROLE_KEEP}, {2, 2, ROLE_KEEP}, {0, 1, ROLE_KEEP}};
  for (const StratumCase& c : cases) {
    tstRoleInput in = SlaveInput();
    in.byMode = 2;
    in.bSerialLost = true;
    in.byStratumLink = c.link;
    in.byStratumORB = c.own;
    tstRoleState state;
    state.eRole = eRedRole::kSlave;
    EXPECT_EQ(DecideRole(in, state).nStratumORB, c.after) << int(c.link) << "/" << int(c.own);
  }
}

// An undecided device whose time is set only after many cycles in which it
// would have claimed the master role claims it as soon as the time is set.
TEST(DecideRole, LateTimeStillClaims) {
  tstRoleInput in = SlaveInput();
  in.lPartnerState = 0;
  in.byStratumORB = 1;
  in.byStratumLink = 2;
  in.bTimeSet = false;
  tstRoleState state;
  // Each of these 200 cycles would claim master if the time were set. The count keeps growing
  // instead of the role changing.
  for (int cycle = 0; cycle < 200; ++cycle) DecideRole(in, state);
  EXPECT_EQ(state.eRole, eRedRole::kNone);
  in.bTimeSet = true;
  // The first cycle with the time set claims at once and does not start the count again.
  const tstRoleOutcome out = DecideRole(in, state);
  EXPECT_EQ(state.eRole, eRedRole::kMaster);
  EXPECT_STREQ(out.szLog, "P_State: Set MASTER 7");
}

// Returns 1 only when the own MAC is strictly greater. Bytes compare as unsigned from the first
// one on, so 0x80 followed by zeros beats 0x7F followed by 0xFF. Equal MACs give 0.
TEST(CompareMacGreater, UnsignedFromTheFirstByte) {
  struct MacCase {
    uint8_t own[6];
    uint8_t partner[6];
    int greater;
  } const cases[] = {
      {{0, 0x0B, 0xD1, 0, 0, 2}, {0, 0x0B, 0xD1, 0, 0, 1}, 1},
      {{0, 0x0B, 0xD1, 0, 0, 1}, {0, 0x0B, 0xD1, 0, 0, 2}, 0},
      {{0, 0x0B, 0xD1, 0, 0, 1}, {0, 0x0B, 0xD1, 0, 0, 1}, 0},
      {{0x80, 0, 0, 0, 0, 0}, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},  // unsigned bytes
      {{0, 0, 0, 0, 0x01, 0}, {0, 0, 0, 0, 0x00, 0xFF}, 1},
  };
  for (const MacCase& c : cases) EXPECT_EQ(CompareMacGreater(c.own, c.partner), c.greater);
}

// Two devices of a pair, each deciding on the other's last telegram.
struct Device {
  // The role state DecideRole updates across cycles. It persists in the Device between calls to
  // Cycle.
  tstRoleState state;
  // Sent to the partner as its link and source stratum, and used as the own stratum when deciding.
  uint8_t stratum;
  uint8_t mac[6];
  // The role bits this device would put in its telegram, with 0 for undecided.
  uint32_t Bits() const {
    return state.eRole == eRedRole::kMaster ? kMaster : state.eRole == eRedRole::kSlave ? kSlave : 0;
  }
};

// Builds the input from the partner's snapshot as if its telegram had just arrived. Fields not set
// here keep the defaults of tstRoleInput.
void Cycle(Device& self, const Device& partnerSent, uint32_t now) {
  tstRoleInput in;
  in.byMode = 1;
  in.bTeleReceived = true;
  in.lPartnerState = partnerSent.Bits();
  in.lPartnerMasterSince = partnerSent.state.lMasterSince;
  in.byStratumLink = partnerSent.stratum;
  in.byStratumORB = self.stratum;
  in.byStratumSource = partnerSent.stratum;
  in.bTimeSet = true;
  // The MAC tie-break is decided here, once per cycle, from the two addresses.
  in.bMacGreater = CompareMacGreater(self.mac, partnerSent.mac) == 1;
  in.lNow = now;
  DecideRole(in, self.state);
}

// Equal strata, with A's last MAC byte 0x20 above B's 0x10. Only A may claim on the tie, and it
// does in its third cycle (index 2). B still sees A's undecided snapshot in that cycle, so B
// becomes slave one cycle later.
TEST(RolePair, EqualStratumGreaterMacBecomesMaster) {
  Device a{{}, 1, {0, 0x0B, 0xD1, 0, 0, 0x20}};
  Device b{{}, 1, {0, 0x0B, 0xD1, 0, 0, 0x10}};
  eRedRole roleA[5], roleB[5];
  for (int cycle = 0; cycle < 5; ++cycle) {
    // Both send at the start of the cycle, then decide on what came.
    const Device sentA = a, sentB = b;
    Cycle(a, sentB, kNow + 10 * cycle);
    Cycle(b, sentA, kNow + 10 * cycle);
    roleA[cycle] = a.state.eRole;
    roleB[cycle] = b.state.eRole;
  }
  const eRedRole none = eRedRole::kNone;
  EXPECT_EQ(roleA[0], none);
  EXPECT_EQ(roleA[1], none);
  EXPECT_EQ(roleA[2], eRedRole::kMaster);  // third cycle
  EXPECT_EQ(roleB[2], none);
  EXPECT_EQ(roleB[3], eRedRole::kSlave);   // the cycle after
  EXPECT_EQ(roleA[4], eRedRole::kMaster);
  EXPECT_EQ(roleB[4], eRedRole::kSlave);
}

// Both devices start as masters with equal strata. The one whose master-since is earlier gives up,
// and equal times make both give up, whatever the MACs.
TEST(RolePair, TwoMasters) {
  struct SinceCase {
    uint32_t sinceA;
    uint32_t sinceB;
    eRedRole afterA;
    eRedRole afterB;
  } const cases[] = {
      {kNow - 100, kNow - 50, eRedRole::kNone, eRedRole::kMaster},  // A first: A gives up
      {kNow - 50, kNow - 100, eRedRole::kMaster, eRedRole::kNone},
      {kNow - 70, kNow - 70, eRedRole::kNone, eRedRole::kNone},     // the same second: both
  };
  for (const SinceCase& c : cases) {
    // The role state is initialised as role, master-since and a failure count of 0, in that order.
    Device a{{eRedRole::kMaster, c.sinceA, 0}, 1, {0, 0, 0, 0, 0, 2}};
    Device b{{eRedRole::kMaster, c.sinceB, 0}, 1, {0, 0, 0, 0, 0, 1}};
    const Device sentA = a, sentB = b;
    // Both devices decide on the other's state from before this cycle, so neither sees the other's
    // change.
    Cycle(a, sentB, kNow);
    Cycle(b, sentA, kNow);
    EXPECT_EQ(a.state.eRole, c.afterA);
    EXPECT_EQ(b.state.eRole, c.afterB);
  }
}

}  // namespace
