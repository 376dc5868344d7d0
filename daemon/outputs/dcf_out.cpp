/*
 * Runs the main and optical-link DCF outputs as a two-state machine stepped by DCFOutStep.
 * WAIT_CONFIG sleeps in 100 ms steps until the device is configured, then reads the settings,
 * drops both prepared minutes and switches to RUN. RUN acts once per second tick. Each second the
 * main output runs first, and its season flags are handed to the optical link, which sends UTC
 * with the same flags. For each output, the pulse is computed before the second-58 preparation, so
 * the new minute is used only from the next mark.
 */
#include "daemon/outputs/dcf_out.h"

#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

void WaitConfig(tstDCFOut& out) {
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(DCF_OUT_WAIT_MS);
    return;
  }
  TakeConfigChanged(CFG_CHANGED_DCF_OUT);
  GetDCF_OUTConfig(&out.stConfig);
  // Discards minutes coded under the old settings; both outputs stay silent until the next second
  // 58 prepares a new minute.
  out.stMain = tstDCFMinute{};
  out.stOptical = tstDCFMinute{};
  out.eState = DCF_OUT_RUN;
}

void Run(tstDCFOut& out) {
  int64_t now = 0;
  // Without a new second tick, nothing is done in this step.
  if (!PollSecondTick(out.stTick, &now)) return;
  if (TestConfigChanged(CFG_CHANGED_DCF_OUT)) {
    PrintLogMsg(LOG_TYPE_INFO, "P_DCF_OUT: Config changed");
    plat::SleepMs(DCF_OUT_WAIT_MS);
    out.eState = DCF_OUT_WAIT_CONFIG;
    return;
  }
  // While the time is not set, no pulses are written in this second.
  if (TestORBState(ORB_STATE_TIME_SET)) DCFOutSecond(out, now);
}

// The main output; returns the season flags the optical link takes over.
uint8_t MainOutput(tstDCFOut& out, int64_t now, bool leapPending) {
  // Mode off: no pulse, the season alarm is cleared, the minute is dropped, and flags 0 go to the
  // optical link.
  if (out.stConfig.byMode != DCF_OUT_MODE_ON) {
    WriteMainDCF(DCF_PULSE_NONE);
    ClearAlarm(stAlarm, ALARM_DCF_OUT_SEASON);
    out.stMain = tstDCFMinute{};
    return 0;
  }
  const uint16_t pulse = DCFPulseLength(out.stMain, now, leapPending);
  // In second 58 the next minute mark is now + 2.
  if (DCFPrepareDue(now)) PrepareSeasonMinute(out.stMain, out.stConfig.bySeason, ALARM_DCF_OUT_SEASON, now + 2);
  WriteMainDCF(pulse);
  return out.stMain.byFlags;
}

void OpticalLink(tstDCFOut& out, int64_t now, bool leapPending, uint8_t mainFlags) {
  const uint16_t pulse = DCFPulseLength(out.stOptical, now, leapPending);
  if (DCFPrepareDue(now)) PrepareUTCMinute(out.stOptical, mainFlags, now + 2);
  WriteOpticalLinkDCF(pulse);
}

}  // namespace

void DCFOutSecond(tstDCFOut& out, int64_t now) {
  // The leap state is read once so that both outputs use the same value in this second.
  const bool leapPending = TestORBState(ORB_STATE_LEAP_WARNING);
  const uint8_t mainFlags = MainOutput(out, now, leapPending);
  OpticalLink(out, now, leapPending, mainFlags);
}

void DCFOutStep(tstDCFOut& out) {
  switch (out.eState) {
    case DCF_OUT_WAIT_CONFIG:
      WaitConfig(out);
      break;
    case DCF_OUT_RUN:
      Run(out);
      break;
  }
}
