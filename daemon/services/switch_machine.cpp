// The state machine of P_Switch: start, load, minute mark, evaluation of
// the channels and the rest of the minute.
#include "daemon/services/switch_machine.h"

#include <sys/time.h>

#include <cstring>
#include <string>

#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "daemon/services/astro.h"
#include "platform/clock.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

namespace {

// Durations in nanoseconds: kMs is one millisecond, kSecond one second.
constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = 1000 * kMs;
constexpr int64_t kIdleMs = 500;
constexpr int64_t kStartMs = 100;
constexpr int64_t kLoadMs = 10;
constexpr int64_t kMinutePollMs = 10;
constexpr int64_t kChannelMs = 10;
constexpr int64_t kRestPollMs = 100;
// Pulses end in the last 100 ms of a second.
constexpr int64_t kPulseEndFrom = 900 * kMs;
constexpr int kLastSecond = 59;
// Switch telegrams each line is told to send once Evaluate finishes.
constexpr uint8_t kChannelStateTelegrams = 6;

void DeviceNow(int64_t& seconds, int64_t& ns) {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  seconds = static_cast<int64_t>(ts.tv_sec);
  ns = ts.tv_nsec;
}

bool AlarmInputActive() { return byAlarmIn.load(std::memory_order_relaxed) == 1; }

void SetCounters(uint8_t switch_tel, uint8_t signal_tel) {
  // Release stores: a line thread that reads a counter with acquire ordering also sees the set and
  // table shared before it.
  bySendSignalFunct1.store(signal_tel, std::memory_order_release);
  bySendSignalFunct2.store(signal_tel, std::memory_order_release);
  bySendSwitchTel1.store(switch_tel, std::memory_order_release);
  bySendSwitchTel2.store(switch_tel, std::memory_order_release);
}

// The coming minute's set, entries and counters empty.
void ClearNext(tstSwitchMachine& m) {
  // The counters go to zero before the table is emptied, so no count is left pointing at entries
  // being cleared.
  SetCounters(0, 0);
  m.stSignalNext = tstSignalTable{};
  byNbrSignalFunct.store(0, std::memory_order_relaxed);
  ShareNextSignals(m);
}

// A configuration change: alarms 44 and 45 go, the thread starts again.
bool Restarted(tstSwitchMachine& m) {
  // true tells the caller to return at once; the next step runs Start.
  if (!TestConfigChanged(CFG_CHANGED_SWITCH)) return false;
  ClearAlarm(stAlarm, ALARM_SWITCH_FILE);
  ClearAlarm(stAlarm, ALARM_SWITCH_OFFSET);
  m.eState = SWITCH_START;
  return true;
}

void Start(tstSwitchMachine& m) {
  // Until the configured bit is set, each step only sleeps 500 ms.
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(kIdleMs);
    return;
  }
  std::memset(m.abyNext, 0, sizeof m.abyNext);
  std::memset(m.abyCarry, 0, sizeof m.abyCarry);
  m.stSignal = tstSignalTable{};
  ShareNextSet(m);
  ClearNext(m);
  ClearConfigChanged(CFG_CHANGED_SWITCH);
  GetSwitchConfig(&m.stConfig);
  // Channels start in their held state from the configuration, while abyNext starts all off.
  std::memcpy(m.abyState, m.stConfig.abyInitChannelState, sizeof m.abyState);
  PublishChannelSet(OFS_SWITCH_LOCK_STATE, m.stConfig.abyLockState);
  PublishChannelSet(OFS_SWITCH_STATE, m.abyState);
  if (poConfigData != nullptr) poConfigData->SetConfigByte(OFS_SWITCH_FUNCT_STATE, 0);
  m.byFunctState = 0;
  m.byFunctNext = 0;
  m.byAlarmInLast = byAlarmIn.load(std::memory_order_relaxed);
  // -1 matches no minute, so the first second 0 seen is taken over.
  m.llMinuteDone = -1;
  plat::SleepMs(kStartMs);
  m.eState = SWITCH_LOAD;
}

void Load(tstSwitchMachine& m) {
  if (!TestORBState(ORB_STATE_TIME_SET)) {
    plat::SleepMs(kIdleMs);
    return;
  }
  // A file that fails to parse raises alarm 44, but the machine still goes on with the program
  // object as it stands; an empty name starts with empty programs.
  if (m.stConfig.szProgFile[0] != '\0') {
    const std::string path = std::string(SWITCH_PROG_DIR) + m.stConfig.szProgFile;
    if (m.oProgram.ParseProgFile(path.c_str()) != 0) {
      PrintLogMsg(LOG_TYPE_ERROR, "P_Switch : File format error");
      SetAlarm(stAlarm, ALARM_SWITCH_FILE);
    }
  } else {
    m.oProgram.InitProgramStruct();
  }
  ClearSwitchFifos();
  plat::SleepMs(kLoadMs);
  m.eState = SWITCH_MINUTE;
}

void MinuteMark(tstSwitchMachine& m) {
  if (Restarted(m)) return;
  int64_t seconds = 0;
  int64_t ns = 0;
  DeviceNow(seconds, ns);
  const int64_t minute = seconds / 60;
  // Only second 0 of a minute counts, and only once: at 1200 s minute 20 is taken, and the polls
  // every 10 ms until 1201 s find it done.
  if (seconds % 60 != 0 || minute == m.llMinuteDone) {
    plat::SleepMs(kMinutePollMs);
    return;
  }
  // The work below is for the minute after: at 1200 s the channels are evaluated for 1260 s.
  const time_t coming = static_cast<time_t>(seconds + 60);
  timeval tv{coming, 0};
  int32_t offset = 0;
  // Without an offset the step retries after 500 ms; once second 0 has passed, that minute goes by
  // without a takeover.
  if (GetSeasonOffset(m.stConfig.bySeason, tv, offset) < 0) {
    SetAlarm(stAlarm, ALARM_SWITCH_OFFSET);
    plat::SleepMs(kIdleMs);
    return;
  }
  m.llMinuteDone = minute;
  // What was computed for this minute a minute ago becomes current.
  m.stSignal = m.stSignalNext;
  std::memcpy(m.abyState, m.abyNext, sizeof m.abyState);
  PublishChannelSet(OFS_SWITCH_STATE, m.abyState);
  m.byFunctState = m.byFunctNext;
  if (poConfigData != nullptr) poConfigData->SetConfigByte(OFS_SWITCH_FUNCT_STATE, m.byFunctState);
  m.byFunctNext = m.stConfig.byFuncChan != 0 ? static_cast<uint8_t>(CalcSwitchState(coming, &m.stConfig)) : 0;
  ClearAlarm(stAlarm, ALARM_SWITCH_OFFSET);
  // Adding the offset and reading the result with gmtime_r gives local broken-down time: offset
  // 3600 turns 1260 s into 01:21:00.
  const time_t local = static_cast<time_t>(coming + offset);
  gmtime_r(&local, &m.stLocal);
  ClearNext(m);
  m.nChannel = 1;
  m.eState = SWITCH_EVALUATE;
}

void Evaluate(tstSwitchMachine& m) {
  // One channel per step with a 10 ms sleep each, so the evaluation takes at least
  // SWITCH_CHANNEL_COUNT times 10 ms of the minute.
  const int channel = m.nChannel;
  const int program = m.oProgram.FindActualProgram(channel - 1, m.stLocal);
  const uint8_t command = program >= 1 ? m.oProgram.FindActualCommand(program, m.stLocal) : CHANNEL_CMD_NONE;
  uint8_t value = ChannelValue(m, channel, command);
  // A locked channel keeps the held value from ChannelValue and ignores the inputs; when the alarm
  // input and the function name the same channel, the function combines with the alarm input's
  // result.
  if (!CheckChannel(m.stConfig.abyLockState, channel)) {
    if (channel == m.stConfig.byAlarmIn1) value = CombineInput(m.stConfig.byComb1, AlarmInputActive(), value);
    if (channel == m.stConfig.byFuncChan) value = CombineInput(m.stConfig.byFuncComb, m.byFunctNext != 0, value);
  }
  ApplyChannelValue(m, channel, value);
  plat::SleepMs(kChannelMs);
  if (++m.nChannel <= SWITCH_CHANNEL_COUNT) return;
  // The set and the table first, then the counters that hand them over.
  ShareNextSet(m);
  ShareNextSignals(m);
  const uint8_t entries = static_cast<uint8_t>(m.stSignalNext.nCount);
  byNbrSignalFunct.store(entries, std::memory_order_relaxed);
  // Two signal telegrams per entry, the ratio RemoveSignals keeps when it caps the counters.
  SetCounters(kChannelStateTelegrams, static_cast<uint8_t>(2 * entries));
  m.eState = SWITCH_REST;
}

void ManualCommand(tstSwitchMachine& m) {
  if (poConfigData == nullptr) return;
  uint8_t command = 0;
  uint8_t channel = 0;
  // 0 means no command; a failed read counts as none.
  if (poConfigData->GetConfigByte(OFS_SWITCH_CMD_FUNCT, &command) != 0 || command == 0) return;
  poConfigData->GetConfigByte(OFS_SWITCH_CMD_CHANNEL, &channel);
  // Only an executed command is cleared; one left pending is tried again at the next poll.
  if (ExecuteManualCommand(m, command, channel)) poConfigData->SetConfigByte(OFS_SWITCH_CMD_FUNCT, 0);
}

void Rest(tstSwitchMachine& m) {
  if (Restarted(m)) return;
  int64_t seconds = 0;
  int64_t ns = 0;
  DeviceNow(seconds, ns);
  const int second = static_cast<int>(seconds % 60);
  // In second 59 the signal counters stop and the machine waits for the next second 0; the switch
  // telegram counters are left as they are.
  if (second == kLastSecond) {
    bySendSignalFunct1.store(0, std::memory_order_relaxed);
    bySendSignalFunct2.store(0, std::memory_order_relaxed);
    m.eState = SWITCH_MINUTE;
    return;
  }
  // In the last 100 ms of a second pulses end; otherwise a changed alarm input goes first, and a
  // manual command waits for a poll without a change.
  if (ns >= kPulseEndFrom) {
    EndPulses(m, second);
  } else {
    const uint8_t level = byAlarmIn.load(std::memory_order_relaxed);
    if (level == m.byAlarmInLast) {
      ManualCommand(m);
    } else {
      m.byAlarmInLast = level;
      FollowAlarmInput(m, level == 1);
    }
  }
  plat::SleepMs(kRestPollMs);
}

}  // namespace

void SwitchStep(tstSwitchMachine& m) {
  switch (m.eState) {
    case SWITCH_START:
      Start(m);
      break;
    case SWITCH_LOAD:
      Load(m);
      break;
    case SWITCH_MINUTE:
      MinuteMark(m);
      break;
    case SWITCH_EVALUATE:
      Evaluate(m);
      break;
    case SWITCH_REST:
      Rest(m);
      break;
  }
}
