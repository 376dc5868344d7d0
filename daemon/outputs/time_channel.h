// Time channel 1 (P_TimeChannelx): the state of the thread and its steps. By
// "DCF1_OUT" "DCF_Outmode" the channel is off, sends the DCF77 minute of its
// time-zone entry, a pulse every second, minute, hour or period, or a
// frequency. Pulses go through WritePulse (registers 36 and 40: length and
// position in ms) for the coming second; the frequency through registers 46
// (divider) and 33 (mode, bit 4 = frequency output).
#pragma once

#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/outputs/dcf_coding.h"
#include "daemon/outputs/output_tick.h"

constexpr uint8_t TC_MODE_OFF = 0;
constexpr uint8_t TC_MODE_DCF = 1;
constexpr uint8_t TC_MODE_PULSE = 2;
constexpr uint8_t TC_MODE_FREQUENCY = 3;
constexpr uint8_t TC_MODE_FREQUENCY_BIT = 0x10;  // bit 4 of the mode register

constexpr uint8_t TC_PULSE_EVERY_SECOND = 0;
constexpr uint8_t TC_PULSE_EVERY_MINUTE = 1;
constexpr uint8_t TC_PULSE_EVERY_HOUR = 2;
constexpr uint8_t TC_PULSE_EVERY_PERIOD = 3;

// The frequency divider is this clock divided by the frequency in Hz.
constexpr uint32_t TC_FREQUENCY_CLOCK = 20000000;
// The time-zone entry of time channel 1 gives no offset.
constexpr int ALARM_TC1_SEASON = 9;
constexpr int64_t TC_WAIT_MS = 100;

enum eTimeChannelState {
  TC_WAIT_CONFIG,  // wait for the configuration, read "DCF1_OUT", frequency output off
  TC_RUN,          // one pass per second
};

struct tstTimeChannel {
  uint8_t byChannel = 1;
  eTimeChannelState eState = TC_WAIT_CONFIG;
  tstDCF1OutConfig stConfig{};
  tstDCFMinute stMinute;
  tstSecondTick stTick;
};

// The pulse position in ms for a correction in ms: the correction, or
// correction + 1000 in the second before when it is negative.
uint16_t TimeChannelPosition(int32_t correction);
// The second whose pulse a tick in second `now` programs, counted for the
// position's second: now, or now + 1 for a negative correction.
int64_t TimeChannelSecondOf(int64_t now, int32_t correction);
// Whether the pulse mode has a pulse at second s of the hour (0..3599).
bool PulseDue(uint8_t pulseType, uint32_t period, int64_t s);
// The frequency divider for a frequency in Hz (not 0).
uint32_t FrequencyDivider(uint32_t frequency);

// The work of one second `now` (seconds since 1970, device time) with the
// time set, by the channel's mode.
void TimeChannelSecond(tstTimeChannel& channel, int64_t now);

// One step of the thread: waits for the configuration (100 ms steps), reads
// it and writes the mode with the frequency output off, or polls the second
// tick; at a tick, a change of "DCF1_OUT" sends the thread back to read it
// after 100 ms, and with the time set the second is worked.
void TimeChannelStep(tstTimeChannel& channel);
