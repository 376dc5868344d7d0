// State Start of the clock-line thread: the line's settings, its enable
// line, the current budget, and the loop of its kind.
#include "daemon/config/configuration.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/outputs/karuline.h"
#include "daemon/outputs/krl_message.h"
#include "daemon/outputs/line_current.h"
#include "platform/clock.h"
#include "shared_data/config_data.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int64_t kWaitMs = 500;
// Length of the line-time string that is cleared once a configured line time has been taken.
constexpr int32_t kLineTimeSlotLen = 20;

// Lowers the line's alarm current in its settings when the two lines would
// draw more than their shared supply gives; the configuration thread then
// stores it and restarts the line.
void CheckCurrentBudget(tstKaruline& line) {
  const tstLineIds& ids = *line.pIds;
  uint8_t otherType = 0;
  uint16_t otherCurrent = 0;
  poConfigData->GetConfigByte(ids.lOfsOtherType, &otherType);
  poConfigData->GetConfigWord(ids.lOfsOtherAlarmCurrent, &otherCurrent);
  // The allowed current depends on both lines' types and alarm currents; when it equals this
  // line's own, nothing changes.
  const uint16_t allowed =
      LineCurrentBudget(line.stConfig.byLineType, line.stConfig.wAlarmCurrent, otherType, otherCurrent);
  if (allowed == line.stConfig.wAlarmCurrent) return;
  PrintLogMsg(LOG_TYPE_ERROR, ids.byLine == 1 ? "P_Karuline : Alarm current too high line 1"
                                              : "P_Karuline : Alarm current too high line 2");
  poConfigData->SetConfigWord(ids.lOfsAlarmCurrent, allowed);
  poConfigData->SetConfigByte(ids.lOfsChanged, 1);
  // The local copy is lowered too, so this start already runs with the allowed current.
  line.stConfig.wAlarmCurrent = allowed;
}

void StartImpulseLine(tstKaruline& line) {
  const int number = line.pIds->byLine;
  const tstLineConfig& config = line.stConfig;
  line.lLineTime = GetLineTime(number);
  line.byPolarity = GetPolarity(number);
  // A nonzero configured line time replaces the one read back, is stored with the current
  // polarity, and then has its configuration string cleared and saved.
  if (config.lIMPLineTime != 0) {
    line.lLineTime = static_cast<int32_t>(config.lIMPLineTime);
    StoreLineTimeAndPol(number, line.lLineTime, line.byPolarity);
    poConfigData->SetConfigString(line.pIds->lOfsLineTime, "", kLineTimeSlotLen);
    SaveLineTimeToConfig(number);
  }
  PublishLineTime(line, line.lLineTime);
  // The dial is built only after the line time is settled, since it takes the line time as input.
  line.stDial = ImpulseDialOf(config.byIMPClockFunction, config.byIMPCatchUp, config.wIMPPulse, config.wIMPPause,
                              line.lLineTime);
  line.eStep = IMP_IDLE;
}

}  // namespace

void LineStart(tstKaruline& line) {
  // Until the configuration is ready, each call only sleeps 500 ms and returns.
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(kWaitMs);
    return;
  }
  PublishLineState(line, LINE_STATE_OFF);
  TakeConfigChanged(line.pIds->lChangeBit);
  GetLineConfig(&line.stConfig, line.pIds->byLine);
  SetGPIOPin(line.pIds->byEnableGpio);
  CheckCurrentBudget(line);
  // KRL lines begin with five clock-configuration telegrams and no noted bit; types other than KRL
  // and impulse run the DCF loop.
  switch (line.stConfig.byLineType) {
    case LINE_TYPE_KRL:
      line.byClockConfig = KRL_CLOCK_CONFIG_AT_START;
      line.byWorldTime = 0;
      line.nNotedBit = -1;
      line.eStep = KRL_SWITCH_ON;
      break;
    case LINE_TYPE_IMPULSE:
      StartImpulseLine(line);
      break;
    default:
      line.eStep = DCF_IDLE;
      break;
  }
}
