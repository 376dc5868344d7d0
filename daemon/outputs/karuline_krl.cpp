// The loop of a KRL line: switch the line on, wait for the part of the
// driver's telegram cycle in which the next telegram is taken, choose and
// send it, then wait on the driver's status for the next cycle.
#include <time.h>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/outputs/karuline.h"
#include "daemon/outputs/krl_message.h"
#include "daemon/outputs/krl_tele.h"
#include "daemon/outputs/line_current.h"
#include "daemon/outputs/output_tick.h"
#include "daemon/services/switch_shared.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int64_t kOffWaitMs = 500;
constexpr int64_t kSwitchOnWaitMs = 800;
constexpr int64_t kShortWaitMs = 10;
constexpr int64_t kAfterSendUs = 999999;
constexpr int64_t kCellUs = 20000;
constexpr int64_t kTakenAfterUs = 3960000;  // end of the cycle after the one a telegram is written in
constexpr int kLastEarlyCell = 75;
constexpr uint16_t kMaxKRLCurrent = 700;
constexpr float kKRLCurrentScale = 1.4294f;
constexpr uint8_t kLineModeOff = 0;
constexpr uint8_t kLineModeNoTime = 2;

uint8_t SwitchOnParameter(const tstLineConfig& config) {
  const uint16_t current = config.wAlarmCurrent > kMaxKRLCurrent ? kMaxKRLCurrent : config.wAlarmCurrent;
  return static_cast<uint8_t>(current / 7);
}

tSwitchCMDFifo& Fifo(const tstKaruline& line) { return SwitchCmdFifo(line.pIds->byLine); }

// Ends the thread after a failed status read.
bool ReadStatusOrEnd(tstKaruline& line) {
  if (ReadLineStatus(&line.stStatus) == 0) return true;
  line.eStep = LINE_ENDED;
  return false;
}

void SwitchOn(tstKaruline& line) {
  if (line.stConfig.byLineMode == kLineModeOff) {
    LineControl(line, LINE_CMD_OFF);
    ClearSwitchCMDFifo(&Fifo(line));
    plat::SleepMs(kOffWaitMs);
    return;
  }
  LineControl(line, LINE_CMD_KRL_ON, SwitchOnParameter(line.stConfig));
  plat::SleepMs(kSwitchOnWaitMs);
  if (!ReadStatusOrEnd(line)) return;
  ClearSwitchCMDFifo(&Fifo(line));
  plat::SleepMs(kShortWaitMs);
  line.eStep = KRL_WAIT;
}

// Waits for the cell after which the next telegram is written.
void Wait(tstKaruline& line) {
  ReadLineCurrent(line.pIds->byLine, line.fCurrent);
  if (LineError(line.stStatus, line.pIds->byLine)) {
    SetAlarm(stAlarm, line.pIds->nDriverAlarm);
    LineControl(line, LINE_CMD_OFF);
    plat::SleepMs(kShortWaitMs);
    ResetLineOutput(line);
    line.eStep = KRL_SWITCH_ON;
    return;
  }
  const int bit = line.stStatus.byBit;
  if (bit == line.nNotedBit) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Karuline : Bit nbr not changing");
    LineControl(line, LINE_CMD_KRL_ON);
  }
  plat::SleepUs(bit <= kLastEarlyCell ? 1500000 - kCellUs * bit : 3480000 - kCellUs * bit);
  ClearAlarm(stAlarm, line.pIds->nDriverAlarm);
  line.eStep = KRL_SEND;
}

// Takes one from a shared counter unless the switching programs have set it
// anew meanwhile.
void CountDown(std::atomic<uint8_t>& counter, uint8_t before, uint8_t after) {
  counter.compare_exchange_strong(before, after, std::memory_order_relaxed);
}

// The time message for the instant the clocks take the telegram; false
// (the time-zone alarm raised) when the line's entry gives no offset.
bool TimeMessage(tstKaruline& line, int64_t referenceUs, uint8_t message[KRL_MESSAGE_SIZE]) {
  ClearSwitchCMDFifo(&Fifo(line));
  const int64_t seconds = referenceUs / 1000000;
  int32_t offset = 0;
  const int flags = LineOffset(line, seconds, offset);
  if (flags < 0) return false;
  const time_t local = static_cast<time_t>(seconds + offset);
  tm broken{};
  if (gmtime_r(&local, &broken) == nullptr) return false;
  PrepKRLTimeBuf(broken, static_cast<int>(referenceUs % 1000000 / 10000), line.stConfig, flags, message);
  return true;
}

// The switching programs' telegrams when the FIFO is empty: channel states,
// then signal entries; false when none is pending.
bool SwitchingMessage(tstKaruline& line, uint8_t message[KRL_MESSAGE_SIZE]) {
  const int number = line.pIds->byLine;
  std::atomic<uint8_t>& states = SendSwitchTel(number);
  const uint8_t k = states.load(std::memory_order_acquire);
  if (k > 0) {
    uint8_t set[CHANNEL_SET_LEN];
    LoadChannelSet(stChannelStateNext, set);
    PrepChannelState(k, set, message);
    CountDown(states, k, static_cast<uint8_t>(k - 1));
    return true;
  }
  std::atomic<uint8_t>& signals = SendSignalFunct(number);
  const uint8_t before = signals.load(std::memory_order_acquire);
  uint8_t after = before;
  if (!PrepSignalTele(&after, byNbrSignalFunct.load(std::memory_order_relaxed), astSignalTableNext, message)) {
    return false;
  }
  CountDown(signals, before, after);
  return true;
}

// Chooses the next message; returns the time to publish (0 for none).
int64_t ChooseMessage(tstKaruline& line, int64_t referenceUs, uint8_t message[KRL_MESSAGE_SIZE]) {
  const tstLineConfig& config = line.stConfig;
  if (!TestORBState(ORB_STATE_TIME_SET) || config.byLineMode == kLineModeNoTime) {
    PrepKRLNoTimeBuf(message);
    PublishLineState(line, LINE_STATE_NO_TIME);
    return 0;
  }
  const int64_t published = referenceUs / 1000000 - 1;
  if (line.byClockConfig > 0) {
    --line.byClockConfig;
    PrepClockConfigCmdBuf(config, message);
    return published;
  }
  if (line.byWorldTime > 0) {
    const int64_t nextMinute = (NowSeconds() / 60 + 1) * 60;
    PrepWorldTimeTele(line.byWorldTime--, config.byLineSeason, config.abyKRLTZTable, nextMinute, message);
    return published;
  }
  if (config.byKRLSwitch != 0) {
    if (CheckSwitchCMD(&Fifo(line))) {
      if (PrepSwitchCmdState(&Fifo(line), message)) return published;
    } else if (SwitchingMessage(line, message)) {
      return published;
    }
  }
  if (!TimeMessage(line, referenceUs, message)) {
    PrepKRLNoTimeBuf(message);
    PublishLineState(line, LINE_STATE_NO_TIME);
    return 0;
  }
  PublishLineState(line, LINE_STATE_RUN);
  return published;
}

void Send(tstKaruline& line) {
  const int64_t referenceUs =
      (line.stStatus.lSeconds * 1000000 + line.stStatus.lMicros) + kTakenAfterUs - kCellUs * line.stStatus.byBit;
  uint8_t message[KRL_MESSAGE_SIZE];
  PublishLineTime(line, ChooseMessage(line, referenceUs, message));
  uint8_t telegram[KRL_TELE_SIZE];
  PrepKRLTele(message, telegram);
  WriteKRLTelegram(line.pIds->byLine, telegram);
  ReadLineCurrent(line.pIds->byLine, line.fCurrent);
  PublishLineCurrent(line, line.fCurrent * kKRLCurrentScale);
  tstLineStatus noted;
  if (ReadLineStatus(&noted) == 0) line.nNotedBit = noted.byBit;
  plat::SleepUs(kAfterSendUs);
  ReadLineCurrent(line.pIds->byLine, line.fCurrent);
  const int64_t now = NowSeconds();
  if (MinuteOfHour(now) % 10 == 0 && SecondOfMinute(now) < 2) ++line.byClockConfig;
  if (line.stConfig.byKRLWorldTime != 0 && line.byWorldTime == 0 && SecondOfMinute(now) < 5) {
    line.byWorldTime = KRL_WORLD_TIME_TELEGRAMS;
  }
  line.eStep = KRL_STATUS;
}

}  // namespace

void KRLStep(tstKaruline& line) {
  if (LineChanged(line)) return;
  switch (line.eStep) {
    case KRL_SWITCH_ON:
      SwitchOn(line);
      break;
    case KRL_WAIT:
      Wait(line);
      break;
    case KRL_SEND:
      Send(line);
      break;
    case KRL_STATUS:
      if (ReadStatusOrEnd(line)) line.eStep = KRL_WAIT;
      break;
    default:
      break;
  }
}
