/*
 * Runs time channel 1 as a two-state machine that is stepped by TimeChannelStep. In TC_WAIT_CONFIG
 * it sleeps 100 ms until the device is configured, then reads "DCF1_OUT", writes the mode register
 * with the frequency bit cleared, clears the DCF minute and switches to TC_RUN. In TC_RUN each
 * second tick either goes back to reading the configuration after a change, or, with the time set,
 * hands the second to the handler for the channel's mode.
 */
#include "daemon/outputs/time_channel.h"

#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

void WaitConfig(tstTimeChannel& channel) {
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(TC_WAIT_MS);
    return;
  }
  GetDCF1_OUTConfig(&channel.stConfig);
  WriteFPGATC1_Mode(static_cast<uint8_t>(channel.stConfig.byMode & ~TC_MODE_FREQUENCY_BIT));
  // A fresh minute after every read of the configuration, so DCF coding never carries data from
  // the previous settings.
  channel.stMinute = tstDCFMinute{};
  channel.eState = TC_RUN;
}

void Run(tstTimeChannel& channel) {
  int64_t now = 0;
  if (!PollSecondTick(channel.stTick, &now)) return;
  // The configuration change is checked before any mode work, so no pulse is written with the old
  // settings in that second.
  if (TakeConfigChanged(CFG_CHANGED_DCF1_OUT)) {
    PrintLogMsg(LOG_TYPE_INFO, "P_TimeChannel1: Config changed");
    plat::SleepMs(TC_WAIT_MS);
    channel.eState = TC_WAIT_CONFIG;
    return;
  }
  if (TestORBState(ORB_STATE_TIME_SET)) TimeChannelSecond(channel, now);
}

void DCFMode(tstTimeChannel& channel, int64_t now) {
  const tstDCF1OutConfig& config = channel.stConfig;
  const int64_t second = TimeChannelSecondOf(now, config.lCorrection);
  const uint16_t pulse = DCFPulseLength(channel.stMinute, second, TestORBState(ORB_STATE_LEAP_WARNING));
  // The season minute is prepared for two seconds ahead of the worked second, whenever
  // DCFPrepareDue says so.
  if (DCFPrepareDue(second)) PrepareSeasonMinute(channel.stMinute, config.bySeason, ALARM_TC1_SEASON, second + 2);
  WritePulse(channel.byChannel, pulse, TimeChannelPosition(config.lCorrection));
}

void PulseMode(const tstTimeChannel& channel, int64_t now) {
  const tstDCF1OutConfig& config = channel.stConfig;
  const int s = SecondOfHour(TimeChannelSecondOf(now, config.lCorrection) + 1);
  if (PulseDue(config.byPulseType, config.lPulsePeriod, s)) {
    WritePulse(channel.byChannel, static_cast<uint16_t>(config.lPulseTime), TimeChannelPosition(config.lCorrection));
  } else {
    // Length 0 and position 0 leave this second without a pulse.
    WritePulse(channel.byChannel, 0, 0);
  }
}

void FrequencyMode(const tstTimeChannel& channel) {
  const tstDCF1OutConfig& config = channel.stConfig;
  // A frequency of 0 keeps the frequency output off and never reaches the division in
  // FrequencyDivider.
  if (config.lFrequency == 0) {
    WriteFPGATC1_Mode(static_cast<uint8_t>(config.byMode & ~TC_MODE_FREQUENCY_BIT));
    return;
  }
  SetOut1Frequency(FrequencyDivider(config.lFrequency));
  WriteFPGATC1_Mode(static_cast<uint8_t>(config.byMode | TC_MODE_FREQUENCY_BIT));
}

}  // namespace

uint16_t TimeChannelPosition(int32_t correction) {
  // A negative correction moves the pulse into the previous second: -20 gives position 980, while
  // 30 gives 30.
  return static_cast<uint16_t>(correction < 0 ? correction + 1000 : correction);
}

// With a negative correction the pulse is written one second early, so the second it belongs to is
// now + 1.
int64_t TimeChannelSecondOf(int64_t now, int32_t correction) { return correction < 0 ? now + 1 : now; }

bool PulseDue(uint8_t pulseType, uint32_t period, int64_t s) {
  switch (pulseType) {
    case TC_PULSE_EVERY_SECOND:
      return true;
    case TC_PULSE_EVERY_MINUTE:
      // Only on whole minutes, for example s = 120.
      return s % 60 == 0;
    case TC_PULSE_EVERY_HOUR:
      return s == 0;
    case TC_PULSE_EVERY_PERIOD:
      // A period of 0 counts as 1, which gives a pulse every second; with period 15, s = 45 is due
      // and s = 50 is not.
      return s % (period == 0 ? 1 : static_cast<int64_t>(period)) == 0;
    default:
      // An unknown pulse type never pulses.
      return false;
  }
}

// For example, 1000 Hz gives a divider of 20000.
uint32_t FrequencyDivider(uint32_t frequency) { return TC_FREQUENCY_CLOCK / frequency; }

void TimeChannelSecond(tstTimeChannel& channel, int64_t now) {
  switch (channel.stConfig.byMode) {
    case TC_MODE_OFF:
      WritePulse(channel.byChannel, 0, 0);
      ClearAlarm(stAlarm, ALARM_TC1_SEASON);
      break;
    case TC_MODE_DCF:
      DCFMode(channel, now);
      break;
    case TC_MODE_PULSE:
      PulseMode(channel, now);
      break;
    case TC_MODE_FREQUENCY:
      FrequencyMode(channel);
      break;
    // Other mode values write nothing, so the registers keep what they last had.
    default:
      break;
  }
}

void TimeChannelStep(tstTimeChannel& channel) {
  switch (channel.eState) {
    case TC_WAIT_CONFIG:
      WaitConfig(channel);
      break;
    case TC_RUN:
      Run(channel);
      break;
  }
}
