// The main and optical-link DCF outputs (P_DCF_OUT): the state of the thread
// and its steps. The main output sends the DCF77 minute in the local time of
// the "DCF_OUT" time-zone entry through FPGA register 144 while
// "DCF_Outmode" is 1; the optical link sends it in UTC through register 146
// whenever the time is set.
#pragma once

#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/outputs/dcf_coding.h"
#include "daemon/outputs/output_tick.h"

constexpr uint8_t DCF_OUT_MODE_ON = 1;
// The main DCF output's time-zone entry gives no offset.
constexpr int ALARM_DCF_OUT_SEASON = 8;
constexpr int64_t DCF_OUT_WAIT_MS = 100;

enum eDCFOutState {
  DCF_OUT_WAIT_CONFIG,  // wait for the configuration, read "DCF_OUT"
  DCF_OUT_RUN,          // one pass per second
};

struct tstDCFOut {
  eDCFOutState eState = DCF_OUT_WAIT_CONFIG;
  tstDCFOutConfig stConfig{};
  tstDCFMinute stMain;
  tstDCFMinute stOptical;
  tstSecondTick stTick;
};

// The work of one second `now` (seconds since 1970, device time) with the
// time set: programs the pulses of the coming second of both outputs and in
// second 58 prepares their next minute.
void DCFOutSecond(tstDCFOut& out, int64_t now);

// One step of the thread: waits for the configuration (100 ms steps) and
// reads it, or polls the second tick; at a tick, a change of "DCF_OUT" sends
// the thread back to read it after 100 ms, and with the time set the second
// is worked.
void DCFOutStep(tstDCFOut& out);
