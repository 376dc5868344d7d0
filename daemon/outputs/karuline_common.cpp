// Helpers shared by the loops of the clock-line thread.
#include <sys/time.h>

#include <limits>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/outputs/karuline.h"
#include "daemon/outputs/output_tick.h"
#include "platform/clock.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/season_table.h"

namespace {

// Longest single sleep in LineSleepUs between watchdog resets.
constexpr int64_t kPortionUs = 2000000;
constexpr int64_t kResetDelayUs = 999999;
constexpr int64_t kResetPulseMs = 40;

const tstLineIds kLine1{1,
                        CFG_CHANGED_LINE1,
                        40,
                        12,
                        13,
                        OFS_LINFO1_STATE,
                        OFS_LINFO1_CURRENT,
                        OFS_LINFO1_TIME,
                        OFS_LINE1_TYPE,
                        OFS_LINE1_ALCURRENT,
                        OFS_LINE1_CHANGED,
                        OFS_IMP1_LINE_TIME,
                        OFS_LINE2_TYPE,
                        OFS_LINE2_ALCURRENT};
const tstLineIds kLine2{2,
                        CFG_CHANGED_LINE2,
                        41,
                        14,
                        15,
                        OFS_LINFO2_STATE,
                        OFS_LINFO2_CURRENT,
                        OFS_LINFO2_TIME,
                        OFS_LINE2_TYPE,
                        OFS_LINE2_ALCURRENT,
                        OFS_LINE2_CHANGED,
                        OFS_IMP2_LINE_TIME,
                        OFS_LINE1_TYPE,
                        OFS_LINE1_ALCURRENT};

}  // namespace

const tstLineIds& LineIds(int line) { return line == 1 ? kLine1 : kLine2; }

void PublishLineState(const tstKaruline& line, uint8_t state) {
  poConfigData->SetConfigByte(line.pIds->lOfsState, state);
}

void PublishLineTime(const tstKaruline& line, int64_t seconds) {
  // Seconds are truncated to 32 bits.
  poConfigData->SetConfigLong(line.pIds->lOfsTime, static_cast<int32_t>(seconds));
}

void PublishLineCurrent(const tstKaruline& line, float current) {
  // Zero or negative current is published as 0, and fractions are dropped: 12.7 mA becomes 12.
  poConfigData->SetConfigLong(line.pIds->lOfsCurrent, current > 0 ? static_cast<int32_t>(current) : 0);
}

// This form sends the parameter kept from the last two-argument call.
void LineControl(tstKaruline& line, uint8_t command) { SendLineControl(line.pIds->byLine, command, line.byParameter); }

void LineControl(tstKaruline& line, uint8_t command, uint8_t parameter) {
  line.byParameter = parameter;
  LineControl(line, command);
}

uint8_t ImpulseParameter(const tstKaruline& line) {
  // Example: an alarm current of 250 gives parameter 25.
  return static_cast<uint8_t>(line.stConfig.wAlarmCurrent / 10);
}

void LineSleepUs(const tstKaruline& line, int64_t us) {
  // Example: 5 s sleeps 2, 2 and 1 s, resetting the watchdog twice but not after the last portion;
  // us of 0 or less does not sleep.
  while (us > 0) {
    const int64_t portion = us > kPortionUs ? kPortionUs : us;
    plat::SleepUs(portion);
    us -= portion;
    if (us > 0 && line.pnWatchdog != nullptr && !line.bStalled) line.pnWatchdog->store(0, std::memory_order_relaxed);
  }
}

void ResetLineOutput(const tstKaruline& line) {
  // About a second passes before the enable pin drops for 40 ms and is set again.
  plat::SleepUs(kResetDelayUs);
  ClearGPIOPin(line.pIds->byEnableGpio);
  plat::SleepMs(kResetPulseMs);
  SetGPIOPin(line.pIds->byEnableGpio);
}

void WaitSecondBegun() {
  // Spins without sleeping on a tracker of its own until PollSecondTick reports a tick.
  tstSecondTick tick;
  int64_t second = 0;
  while (!PollSecondTick(tick, &second)) {
  }
}

bool LineChanged(tstKaruline& line) {
  if (!TestConfigChanged(line.pIds->lChangeBit)) return false;
  // Both alarms are cleared so that ones raised under the old settings do not outlive them; Start
  // then rereads the line.
  ClearAlarm(stAlarm, line.pIds->nDriverAlarm);
  ClearAlarm(stAlarm, line.pIds->nSeasonAlarm);
  line.eStep = LINE_START;
  return true;
}

int LineOffset(const tstKaruline& line, int64_t utc, int32_t& offset) {
  offset = 0;
  int status = -1;
  // The range check comes before the cast; an instant outside time_t keeps status -1 and raises
  // the alarm.
  if (utc >= std::numeric_limits<time_t>::min() && utc <= std::numeric_limits<time_t>::max()) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(utc);
    status = GetSeasonOffset(line.stConfig.byLineSeason, tv, offset);
  }
  if (status < 0) {
    SetAlarm(stAlarm, line.pIds->nSeasonAlarm);
    return -1;
  }
  ClearAlarm(stAlarm, line.pIds->nSeasonAlarm);
  return status;
}

int64_t NowMicros() {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  // Example: tv_sec 2 and tv_nsec 1500000 give 2001500 µs.
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t NowSeconds() {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  return static_cast<int64_t>(ts.tv_sec);
}

void KarulineStep(tstKaruline& line) {
  // Each loop's function handles all of its own steps. LINE_ENDED does nothing, so an ended line
  // stays idle while the thread keeps stepping.
  switch (line.eStep) {
    case LINE_START:
      LineStart(line);
      break;
    case KRL_SWITCH_ON:
    case KRL_WAIT:
    case KRL_SEND:
    case KRL_STATUS:
      KRLStep(line);
      break;
    case IMP_IDLE:
    case IMP_DECIDE:
    case IMP_AFTER:
      ImpulseStep(line);
      break;
    case DCF_IDLE:
    case DCF_PREPARE:
    case DCF_ARM:
    case DCF_PULSE:
    case DCF_END:
      DCFLineStep(line);
      break;
    case LINE_ENDED:
      break;
  }
}
