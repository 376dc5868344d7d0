// The loop of an impulse line: while the device runs on its supply and has
// the time, decide how many impulses the clocks need, send one (at the next
// second, or a catch-up impulse at once), and keep the line time and the
// polarity in FRAM after each.
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/power.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/outputs/karuline.h"
#include "daemon/outputs/line_current.h"
#include "daemon/services/switch_shared.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kIdleMs = 500;
constexpr int64_t kSecondUs = 999999;
constexpr int64_t kErrorPauseUs = 9000000;
constexpr int64_t kShortWaitMs = 10;
// Impulse and pause lengths are cut by 5 ms, so ImpulseUs(200) gives 195000 µs.
constexpr int64_t kEarlyEndMs = 5;
constexpr uint8_t kLineModeOff = 0;

// The line runs only without a stop request and while CheckUBlow reports 0.
bool Runs() { return !TestORBState(ORB_STATE_STOP_REQUEST) && CheckUBlow() == 0; }

void Idle(tstKaruline& line) {
  tSwitchCMDFifo& fifo = SwitchCmdFifo(line.pIds->byLine);
  // Only a running, enabled line with the time set moves on to Decide; an off line still has its
  // FIFO emptied while running.
  if (Runs() && line.stConfig.byLineMode != kLineModeOff && TestORBState(ORB_STATE_TIME_SET)) {
    ClearSwitchCMDFifo(&fifo);
    line.eStep = IMP_DECIDE;
    return;
  }
  if (Runs() && line.stConfig.byLineMode == kLineModeOff) ClearSwitchCMDFifo(&fifo);
  plat::SleepMs(kIdleMs);
}

int64_t ImpulseUs(uint16_t ms) { return (static_cast<int64_t>(ms) - kEarlyEndMs) * 1000; }

void Decide(tstKaruline& line) {
  const int64_t coming = NowSeconds() + 1;
  int32_t offset = 0;
  if (LineOffset(line, coming, offset) < 0) {
    plat::SleepMs(kIdleMs);
    line.eStep = IMP_IDLE;
    return;
  }
  // A negative count publishes Wait and zero publishes Run, each followed by about a second's
  // sleep; one impulse is followed by a wait for the next second to begin, while more go out at
  // once as fast catch-up impulses.
  line.nDue = ImpulsesDue(coming + offset, line.lLineTime, line.stDial);
  // The step is reset to Idle first, so every early return passes through Idle's checks again.
  line.eStep = IMP_IDLE;
  if (line.nDue <= 0) {
    PublishLineState(line, line.nDue < 0 ? LINE_STATE_WAIT : LINE_STATE_RUN);
    plat::SleepUs(kSecondUs);
    return;
  }
  // A set polarity selects the 0 commands and a clear one the 1 commands; After toggles it.
  const bool polarity1 = line.byPolarity != 0;
  if (line.nDue == 1) {
    PublishLineState(line, LINE_STATE_RUN);
    LineControl(line, polarity1 ? LINE_CMD_IMPULSE_0 : LINE_CMD_IMPULSE_1, ImpulseParameter(line));
    WaitSecondBegun();
  } else {
    PublishLineState(line, LINE_STATE_CATCH_UP);
    LineControl(line, polarity1 ? LINE_CMD_FAST_0 : LINE_CMD_FAST_1, ImpulseParameter(line));
  }
  LineSleepUs(line, ImpulseUs(line.stDial.wPulse));
  line.eStep = IMP_AFTER;
}

void After(tstKaruline& line) {
  const tstLineIds& ids = *line.pIds;
  ReadLineCurrent(ids.byLine, line.fCurrent);
  PublishLineCurrent(line, line.fCurrent);
  tstLineStatus status;
  if (ReadLineStatus(&status) != 0) status.byErrors = ids.byLine == 1 ? 0x1 : 0x2;
  line.eStep = IMP_IDLE;
  // On an error neither the polarity nor the line time moves, so the impulse counts as not given,
  // and the line then waits 9 s.
  if (LineError(status, ids.byLine)) {
    LineControl(line, LINE_CMD_END);
    PublishLineState(line, LINE_STATE_WAIT);
    SetAlarm(stAlarm, ids.nDriverAlarm);
    ResetLineOutput(line);
    LineSleepUs(line, kErrorPauseUs);
    return;
  }
  LineControl(line, LINE_CMD_END);
  // Only a good impulse toggles the polarity and advances the line time, and both are stored
  // before the time is published.
  line.byPolarity = line.byPolarity != 0 ? 0 : 1;
  ImpulseDone(line.lLineTime, line.stDial);
  StoreLineTimeAndPol(ids.byLine, line.lLineTime, line.byPolarity);
  PublishLineTime(line, line.lLineTime);
  ClearAlarm(stAlarm, ids.nDriverAlarm);
  // A single impulse leaves 10 ms before the next Decide; a catch-up keeps the dial's pause, less
  // 5 ms.
  if (line.nDue == 1) {
    plat::SleepMs(kShortWaitMs);
  } else {
    LineSleepUs(line, ImpulseUs(line.stDial.wPause));
  }
}

}  // namespace

void ImpulseStep(tstKaruline& line) {
  if (LineChanged(line)) return;
  switch (line.eStep) {
    case IMP_IDLE:
      Idle(line);
      break;
    case IMP_DECIDE:
      Decide(line);
      break;
    case IMP_AFTER:
      After(line);
      break;
    default:
      break;
  }
}
