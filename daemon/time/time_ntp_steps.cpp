// The time thread's supervision and (re)start of the NTP daemon: the own
// state for the daemon's reference-clock driver every second, its status
// every 30 s, and a fresh configuration and start whenever it is missing,
// its settings or the source changed, or the redundancy role changed.
#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/time/ntp_config.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_leap.h"
#include "daemon/time/time_ntp.h"
#include "daemon/time/time_ntp_status.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_set.h"
#include "daemon/time/time_shared.h"
#include "daemon/time/time_steps.h"
#include "daemon/time/time_thread_start.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/procctrl.h"

namespace {

constexpr uint32_t kRoleBits = ORB_STATE_RED_MASTER | ORB_STATE_RED_SLAVE;
constexpr const char* kNTPDaemon = "/orbapp/bin/ntpd";
constexpr uint8_t kMaxServedStratum = 15;

// The device's own stratum and leap indicator for the reference-clock
// driver; nothing to serve while NTP is the backup source itself.
void TellOwnState(const tstTimeState& state) {
  uint8_t stratum = STRATUM_UNSYNCHRONISED;
  uint8_t leap = NTP_LEAP_NONE;
  if (!TestORBState(ORB_STATE_NTP_BACKUP)) {
    const int own = byStratumORB.load(std::memory_order_relaxed) - 1;
    stratum = own > kMaxServedStratum ? STRATUM_UNSYNCHRONISED : static_cast<uint8_t>(own < 0 ? 0 : own);
    if (state.bLeapWarning) {
      const uint8_t mode = state.stTime.byLeapMode;
      leap = mode == LEAP_MODE_INSERT || mode == LEAP_MODE_AUTO ? NTP_LEAP_INSERT : NTP_LEAP_DELETE;
    }
  }
  SetRefclockInfo(stratum, leap, NTP_REFCLOCK_ID);
}

// The status query: the strata for the alarm and the backup decision, the
// peer a slave follows, the published NTP source. A failed query leaves no
// NTP data in use until the next one.
void TakeNTPStatus(tstTimeState& state) {
  if (QueryNTPData(&stNTPData) != 1) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Time: No NTP data!");
    stNTPData.lValid = 0;
  }
  state.byNTPSysPeerStratum = NTPSysPeerStratum(stNTPData);
  state.byNTPPeerStratum = NTPPeerStratum(stNTPData);
  const tstNTPPeer peer = ChooseSlavePeer(stNTPData);
  state.bSlavePeer = peer.bValid;
  state.lSlavePeerOffsetUs = peer.lOffsetUs;
  state.bySlavePeerStratum = peer.byStratum;
  state.llNTPQueryTime = SystemSeconds();
  FillNTPState(&stNTPData);
  ClearAlarm(stAlarm, ALARM_NTP_FAILED);
  state.nNTPQueryCounter = TIME_NTP_QUERY_COUNT;
}

// A change of the master or slave bit while the serial redundancy link is
// or was active.
bool RoleChanged(tstTimeState& state) {
  const uint32_t roles = lORBState.load(std::memory_order_acquire) & kRoleBits;
  const bool link = TestORBState(ORB_STATE_RED_SERIAL_LINK);
  const bool changed = roles != state.lNTPRoles && (link || state.bNTPSerialLink);
  state.lNTPRoles = roles;
  state.bNTPSerialLink = link;
  return changed;
}

// The own-clock argument of the configuration: 1 or 0, or -1 when the NTP
// daemon is not to start yet. The driver is told the state to serve first.
int OwnClockForStart() {
  if (TestORBState(ORB_STATE_RED_SERIAL_LINK) && TestORBState(ORB_STATE_RED_SLAVE)) {
    SetRefclockInfo(byStratumORB.load(std::memory_order_relaxed), NTP_LEAP_NONE, NTP_REFCLOCK_ID);
    return 1;
  }
  SetRefclockInfo(STRATUM_UNSYNCHRONISED, NTP_LEAP_NONE, NTP_REFCLOCK_ID);
  return -1;
}

}  // namespace

void TimeNTPWatch(tstTimeState& state) {
  // A requested restart goes straight to the start.
  const bool roleChanged = RoleChanged(state);
  if (TestConfigChanged(CFG_CHANGED_NTP) || roleChanged) {
    state.nState = TIME_NTP_START;
    return;
  }
  state.nState = TIME_SECOND;
  if (state.lNTPPid != 0) {
    if (CheckPIDrunning(state.lNTPPid)) {
      if (state.nNTPQueryCounter > 0) {
        TellOwnState(state);
      } else {
        TakeNTPStatus(state);
      }
      return;
    }
    state.lNTPPid = 0;
  }
  state.lNTPPid = GetApplPID(kNTPDaemon);
  if (state.lNTPPid != 0) return;
  if (state.bNTPStarted) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Time: NTP failed");
    SetAlarm(stAlarm, ALARM_NTP_FAILED);
  }
  state.nState = TIME_NTP_START;
}

void TimeNTPStart(tstTimeState& state) {
  state.nState = TIME_SECOND;
  int ownClock = OwnClockForStart();
  if (ownClock < 0) {
    if (state.stTime.bySourceType == SOURCE_NTP) {
      ownClock = 0;
    } else if (TestORBState(ORB_STATE_NTP_BACKUP) || TestORBState(ORB_STATE_TIME_SET)) {
      ownClock = 1;
    } else {
      return;  // no start yet
    }
  }
  // Taken before the settings are read: a change while they are written
  // restarts the daemon once more.
  ClearConfigChanged(CFG_CHANGED_NTP);
  GetNTPParam(&state.stNTP);
  SetNTPConfig(ownClock);
  InitNTPDriftFile();
  StartAppl(NTPD_COMMAND);
  state.bNTPStarted = true;
  state.lNTPPid = 0;
  state.nNTPQueryCounter = TIME_NTP_QUERY_COUNT;
}
