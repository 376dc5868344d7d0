// The loop of a DCF line: in second 59 the coming minute is coded in the
// line's local time; each second's pulse is started at its second mark and
// ended after 100 ms (bit 0) or 200 ms (bit 1), by the commands of the
// line's output variant ("IMP_ClockFunktion" 1-6).
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/outputs/dcf_coding.h"
#include "daemon/outputs/karuline.h"
#include "daemon/outputs/line_current.h"
#include "daemon/outputs/output_tick.h"
#include "daemon/services/switch_shared.h"
#include "daemon/time/time_leap.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kIdleMs = 500;
constexpr int64_t kPollMs = 100;
constexpr int64_t kArmedMs = 500;
constexpr int64_t kShortWaitMs = 10;
// Pulse ends in nanoseconds into the second: 95 ms for a 0 bit, 195 ms for a 1 bit.
constexpr int64_t kShortPulseEndNs = 95000000;
constexpr int64_t kLongPulseEndNs = 195000000;
constexpr int kPrepareSecond = 59;
constexpr uint8_t kLineModeOff = 0;

uint8_t Variant(const tstKaruline& line) { return line.stConfig.byIMPClockFunction; }

// Variants 2 and 4 start with impulse command 0, 3 and 5 with impulse command 1, and all others
// with the DCF command.
uint8_t StartCommand(uint8_t variant) {
  if (variant == 2 || variant == 4) return LINE_CMD_IMPULSE_0;
  if (variant == 3 || variant == 5) return LINE_CMD_IMPULSE_1;
  return LINE_CMD_DCF;
}

// Variants 1 and 3 end with fast command 0, 4 and 6 with fast command 1, and all others with the
// end command.
uint8_t EndCommand(uint8_t variant) {
  if (variant == 1 || variant == 3) return LINE_CMD_FAST_0;
  if (variant == 4 || variant == 6) return LINE_CMD_FAST_1;
  return LINE_CMD_END;
}

void MeasureCurrent(tstKaruline& line) {
  ReadLineCurrent(line.pIds->byLine, line.fCurrent);
  PublishLineCurrent(line, line.fCurrent);
}

// Only a set time moves an enabled line on, at once and without the 500 ms sleep; an off line is
// republished as off and has its FIFO emptied on each pass.
void Idle(tstKaruline& line) {
  tSwitchCMDFifo& fifo = SwitchCmdFifo(line.pIds->byLine);
  if (line.stConfig.byLineMode == kLineModeOff) {
    PublishLineState(line, LINE_STATE_OFF);
    ClearSwitchCMDFifo(&fifo);
  } else if (TestORBState(ORB_STATE_TIME_SET)) {
    PublishLineState(line, LINE_STATE_RUN);
    ClearSwitchCMDFifo(&fifo);
    line.eStep = DCF_PREPARE;
    return;
  }
  plat::SleepMs(kIdleMs);
}

void Prepare(tstKaruline& line) {
  const int64_t now = NowSeconds();
  if (SecondOfMinute(now) != kPrepareSecond) {
    plat::SleepMs(kPollMs);
    return;
  }
  const int64_t mark = now + 1;
  int32_t offset = 0;
  const int atMark = LineOffset(line, mark, offset);
  if (atMark < 0) {
    plat::SleepMs(kIdleMs);
    line.eStep = DCF_IDLE;
    return;
  }
  // This later lookup only feeds the summer flag, so its failure does not stop the minute.
  const int coded = LineOffset(line, mark + 60, offset);
  uint8_t flags = static_cast<uint8_t>((coded < 0 ? 0 : coded & DCF_FLAG_SUMMER) | (atMark & DCF_FLAG_ANNOUNCE));
  if (CheckLeapSecondWarn(static_cast<time_t>(now)) != 0) flags |= DCF_FLAG_LEAP;
  // Example: at 12:00:59 UTC the mark is 12:01:00 and the published time is 12:02:00 plus the
  // offset.
  PublishLineTime(line, mark + 60 + offset);
  CodeDCFMinute(line.stMinute, mark, offset, flags);
  line.eStep = DCF_ARM;
}

void Arm(tstKaruline& line) {
  const int64_t now = NowSeconds();
  // Normally Arm hands over at second 58 so that Prepare meets second 59; in minute 59 under a
  // leap warning it waits for second 59 itself. A minute already prepared for the next second is
  // not prepared again.
  const bool leapMinute = TestORBState(ORB_STATE_LEAP_WARNING) && MinuteOfHour(now) == 59;
  const int prepareAt = leapMinute ? kPrepareSecond : kPrepareSecond - 1;
  if (SecondOfMinute(now) == prepareAt && line.stMinute.lMark != now + 1) {
    line.eStep = DCF_PREPARE;
    return;
  }
  LineControl(line, StartCommand(Variant(line)), ImpulseParameter(line));
  plat::SleepMs(kArmedMs);
  if (Variant(line) == 1 || Variant(line) == 6) MeasureCurrent(line);
  line.eStep = DCF_PULSE;
}

void Pulse(tstKaruline& line) {
  WaitSecondBegun();
  const int64_t now = NowSeconds();
  // Before the mark, or with no minute prepared, every second gets the short 0-bit pulse.
  const bool bit = line.stMinute.bPrepared && now >= line.stMinute.lMark &&
                   DCFMinuteBit(line.stMinute.abyBits, SecondOfMinute(now));
  plat::DeviceClock().SleepUntilInSecond(bit ? kLongPulseEndNs : kShortPulseEndNs);
  const uint8_t variant = Variant(line);
  // Variants 3 and 4 read the current on every pulse, and 2 and 5 only on 1-bit pulses; 1 and 6
  // read it in Arm.
  if (variant == 3 || variant == 4 || (bit && (variant == 2 || variant == 5))) MeasureCurrent(line);
  if (ReadLineStatus(&line.stStatus) != 0) line.stStatus.byErrors = line.pIds->byLine == 1 ? 0x1 : 0x2;
  line.eStep = DCF_END;
}

void End(tstKaruline& line) {
  // An error ends the line and returns it to Idle; otherwise the loop goes back to Arm for the
  // next second.
  if (LineError(line.stStatus, line.pIds->byLine)) {
    LineControl(line, LINE_CMD_END);
    SetAlarm(stAlarm, line.pIds->nDriverAlarm);
    ResetLineOutput(line);
    line.eStep = DCF_IDLE;
    return;
  }
  LineControl(line, EndCommand(Variant(line)));
  ClearAlarm(stAlarm, line.pIds->nDriverAlarm);
  plat::SleepMs(kShortWaitMs);
  line.eStep = DCF_ARM;
}

}  // namespace

void DCFLineStep(tstKaruline& line) {
  // A configuration change while armed gets the end command before LineChanged is asked.
  if (line.eStep == DCF_ARM && TestConfigChanged(line.pIds->lChangeBit)) LineControl(line, LINE_CMD_END);
  if (LineChanged(line)) return;
  switch (line.eStep) {
    case DCF_IDLE:
      Idle(line);
      break;
    case DCF_PREPARE:
      Prepare(line);
      break;
    case DCF_ARM:
      Arm(line);
      break;
    case DCF_PULSE:
      Pulse(line);
      break;
    case DCF_END:
      End(line);
      break;
    default:
      break;
  }
}
