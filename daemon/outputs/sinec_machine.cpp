// The state machine of P_SINEC.
#include "daemon/outputs/sinec_machine.h"

#include <sys/time.h>
#include <time.h>

#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "daemon/outputs/sinec_driver.h"
#include "daemon/core/sinec_state.h"
#include "daemon/time/clock_machine.h"
#include "platform/clock.h"
#include "src/orb_util/season_table.h"

namespace {

// Durations are in nanoseconds: kMs is one millisecond and kSecond one second. The *Ms constants
// are plain milliseconds, for SleepMs.
constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = 1000 * kMs;
constexpr int64_t kIdleMs = 500;
constexpr int64_t kLinkStepMs = 100;
constexpr int64_t kAfterTeleMs = 100;
// Master: a foreign telegram within this span of the one before disables.
constexpr int64_t kForeignSpan = 19 * kSecond;
// Slave: the master's telegrams are missing after this span.
constexpr int64_t kMasterSilence = 20 * kSecond;
// Slave: the first telegram is expected within this span after enabling.
constexpr int64_t kFirstTeleSpan = 10 * kSecond;
// After the links return, the slave waits this long before it chooses its role again.
constexpr int64_t kLinkSettle = 5 * kSecond;
// More losses of the slave role than this since the last telegram raise alarm 28.
constexpr int kMaxRoleLosses = 10;
// Link state word of the supervision: bit 2 = link.
constexpr int kLinkBit = 0x4;
// The master rewrites offset and state word in this second of every ten,
// 5 ms into the next second.
constexpr int kRewriteSecond = 9;
constexpr int64_t kRewritePosition = 5 * kMs;

int64_t DeviceNs() {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

// Waits until `position_ns` into the next second (never into this one).
void SleepIntoNextSecond(int64_t position_ns) {
  const int64_t now = DeviceNs();
  // The position within the second is brought into 0..999999999 ns even for a negative time.
  int64_t into = now % kSecond;
  if (into < 0) into += kSecond;
  // Example: at 12.300 s the sleep is 700 + 5 ms, waking at 13.005 s.
  plat::DeviceClock().SleepFor(kSecond - into + position_ns);
}

// Silence, foreign-telegram and settling spans are measured on this monotonic reading rather than
// on DeviceNs.
int64_t MonotonicNs() {
  timespec ts{};
  plat::DeviceClock().Monotonic(&ts);
  return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

bool IsMaster() { return TestORBState(ORB_STATE_RED_MASTER); }
bool IsSlave() { return TestORBState(ORB_STATE_RED_SLAVE); }

// True when every port of the mask has link.
bool LinksUp(uint8_t mask) {
  // An empty mask counts as all links up.
  if ((mask & 0x1) != 0 && (nLink0State.load(std::memory_order_relaxed) & kLinkBit) == 0) return false;
  if ((mask & 0x2) != 0 && (nLink1State.load(std::memory_order_relaxed) & kLinkBit) == 0) return false;
  return true;
}

void SetSinecState(uint8_t value) { bySINECState.store(value, std::memory_order_relaxed); }

void Start(tstSinecMachine& m) {
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(kIdleMs);
    return;
  }
  // Clearing the change flag before the read lets Ready see a change made in the meantime.
  ClearConfigChanged(CFG_CHANGED_SINEC);
  GetSinecConfig(&m.stConfig);
  m.eState = SINEC_READY;
}

void Ready(tstSinecMachine& m) {
  if (TestConfigChanged(CFG_CHANGED_SINEC)) {
    ClearAlarm(stAlarm, ALARM_SINEC_NO_OFFSET);
    m.eState = SINEC_START;
    return;
  }
  // A role is taken only once the time is set and both the mode and the interface mask are
  // nonzero.
  if (TestORBState(ORB_STATE_TIME_SET) && m.stConfig.byMode != 0 && m.stConfig.byInterface != 0) {
    m.eState = SINEC_ROLE;
    return;
  }
  plat::SleepMs(kIdleMs);
}

void Role(tstSinecMachine& m) {
  if (IsMaster()) {
    // The driver receives the offset, the state word and the interval before it is enabled as
    // master.
    WriteSinecTime(m);
    WriteSINECInterval(m.nFd, SINEC_INTERVAL_S);
    EnableSINEC(m.nFd, m.stConfig.byInterface);
    m.bTeleSeen = false;
    plat::SleepMs(kIdleMs);
    m.eState = SINEC_MASTER;
  } else if (IsSlave()) {
    EnableSINEC(m.nFd, static_cast<int32_t>(m.stConfig.byInterface) << SINEC_SLAVE_SHIFT);
    // Back-dating the last telegram by 20 − 10 s makes the silence check fire if no telegram
    // arrives within 10 s of enabling, instead of 20 s.
    m.llLastTeleNs = MonotonicNs() - (kMasterSilence - kFirstTeleSpan);
    m.eState = SINEC_SLAVE;
  } else {
    plat::SleepMs(kIdleMs);
    m.eState = SINEC_READY;
  }
}

// Leaves the master role: alarm 27 cleared, driver disabled, state normal.
void EndMaster(tstSinecMachine& m, eSinecStep next) {
  ClearAlarm(stAlarm, ALARM_SINEC_FOREIGN);
  DisableSINEC(m.nFd);
  SetSinecState(SINEC_STATE_NORMAL);
  m.eState = next;
}

void Master(tstSinecMachine& m) {
  if (TestConfigChanged(CFG_CHANGED_SINEC)) return EndMaster(m, SINEC_READY);
  if (!IsMaster()) return EndMaster(m, SINEC_ROLE);
  tstSinecBuf buf;
  if (ReadSINECTele(m.nFd, &buf) > 0) {
    const int64_t now = MonotonicNs();
    // The first telegram only arms the check. A second one within 19 s of the one before sets
    // ALARM_SINEC_FOREIGN and disables the driver, while the state stays SINEC_MASTER.
    if (m.bTeleSeen && now - m.llLastTeleNs <= kForeignSpan) {
      SetAlarm(stAlarm, ALARM_SINEC_FOREIGN);
      DisableSINEC(m.nFd);
      SetSinecState(SINEC_STATE_FOREIGN_MASTER);
    }
    m.bTeleSeen = true;
    m.llLastTeleNs = now;
    return;
  }
  // In the ninth second of every ten, the thread sleeps to 5 ms into the next second and rewrites
  // the offset and state word. At second 1239, for example, it writes at 1240.005.
  if (plat::Time() % 10 == kRewriteSecond) {
    SleepIntoNextSecond(kRewritePosition);
    WriteSinecTime(m);
    return;
  }
  plat::SleepMs(kIdleMs);
}

// Leaves the slave role: state normal, alarm 28 cleared.
void EndSlave(tstSinecMachine& m, eSinecStep next) {
  SetSinecState(SINEC_STATE_NORMAL);
  ClearAlarm(stAlarm, ALARM_SINEC_NO_MASTER);
  m.eState = next;
}

void Slave(tstSinecMachine& m) {
  if (TestConfigChanged(CFG_CHANGED_SINEC)) {
    // Only a configuration change disables the driver here. A lost role is counted and goes to
    // Role, which enables the driver for whichever role now holds.
    DisableSINEC(m.nFd);
    return EndSlave(m, SINEC_READY);
  }
  if (!IsSlave()) {
    ++m.nRoleLosses;
    return EndSlave(m, SINEC_ROLE);
  }
  // With a link down, the driver stays enabled. The machine waits for the links, then settles
  // before it chooses a role again.
  if (!LinksUp(m.stConfig.byInterface)) {
    m.eState = SINEC_LINK_WAIT;
    return;
  }
  tstSinecBuf buf;
  if (ReadSINECTele(m.nFd, &buf) > 0) {
    ClearAlarm(stAlarm, ALARM_SINEC_NO_MASTER);
    SetSinecState(SINEC_STATE_NORMAL);
    m.llLastTeleNs = MonotonicNs();
    // A telegram resets both the silence span and the count of role losses.
    m.nRoleLosses = 0;
    plat::SleepMs(kAfterTeleMs);
    return;
  }
  // More than ten role losses raise the alarm without changing the state word. Otherwise, more
  // than 20 s of silence raises it and sets the no-master state.
  if (m.nRoleLosses > kMaxRoleLosses) {
    SetAlarm(stAlarm, ALARM_SINEC_NO_MASTER);
  } else if (MonotonicNs() - m.llLastTeleNs > kMasterSilence) {
    SetAlarm(stAlarm, ALARM_SINEC_NO_MASTER);
    SetSinecState(SINEC_STATE_NO_MASTER);
  }
  plat::SleepMs(kIdleMs);
}

void LinkWait(tstSinecMachine& m) {
  if (LinksUp(m.stConfig.byInterface)) {
    m.llSettleEndNs = MonotonicNs() + kLinkSettle;
    m.eState = SINEC_LINK_SETTLE;
    return;
  }
  plat::SleepMs(kLinkStepMs);
}

void LinkSettle(tstSinecMachine& m) {
  const int64_t left = m.llSettleEndNs - MonotonicNs();
  if (left <= 0) {
    m.eState = SINEC_ROLE;
    return;
  }
  // Sleeps at most 500 ms per step, so the settling span ends over several steps.
  plat::DeviceClock().SleepFor(left < kIdleMs * kMs ? left : kIdleMs * kMs);
}

}  // namespace

int32_t SinecStateWord(bool bSummer) {
  int32_t word = SINEC_STATE_BASE;
  if (IsAlarmSet(stAlarm, ALARM_NO_SAMPLE)) word += SINEC_STATE_NO_SAMPLE;
  if (bSummer) word += SINEC_STATE_SUMMER;
  return word;
}

void WriteSinecTime(tstSinecMachine& m) {
  timeval now{};
  plat::GetTimeOfDay(&now);
  int32_t offset = 0;
  // Modes other than 1 and 2 leave the status at −1, so they always raise the no-offset alarm.
  int status = -1;
  if (m.stConfig.byMode == 1) {
    status = GetSeasonOffset(m.stConfig.bySeason, now, offset);
  } else if (m.stConfig.byMode == 2) {
    status = GetSeasonOffsetWinterOnly(m.stConfig.bySeason, now, offset);
  }
  bool summer = false;
  if (status < 0) {
    SetAlarm(stAlarm, ALARM_SINEC_NO_OFFSET);
  } else {
    ClearAlarm(stAlarm, ALARM_SINEC_NO_OFFSET);
    // On failure, the last good offset in m.lOffset is still written, with the summer flag clear.
    m.lOffset = offset;
    // Mode 2 uses winter-only offsets and never flags summer.
    summer = m.stConfig.byMode == 1 && (status & SEASON_STATUS_SUMMER) != 0;
  }
  WriteSINECOffset(m.nFd, m.lOffset);
  WriteSINECState(m.nFd, SinecStateWord(summer));
}

void SinecStep(tstSinecMachine& m) {
  // Each call does one step of the machine, including its wait.
  switch (m.eState) {
    case SINEC_START: return Start(m);
    case SINEC_READY: return Ready(m);
    case SINEC_ROLE: return Role(m);
    case SINEC_MASTER: return Master(m);
    case SINEC_SLAVE: return Slave(m);
    case SINEC_LINK_WAIT: return LinkWait(m);
    case SINEC_LINK_SETTLE: return LinkSettle(m);
  }
}
