// One DCF77-coded output as the FPGA sends it: the minute it sends, prepared
// in second 58 for the minute that begins at the coming minute mark, and the
// pulse of the coming second taken from it each second. The main DCF output,
// the optical link and time channel 1 in its DCF77 mode each keep one.
#pragma once

#include <cstdint>

#include "daemon/outputs/dcf_tele.h"

// Pulse lengths in ms of the FPGA's DCF and pulse registers.
constexpr uint16_t DCF_PULSE_NONE = 0;
constexpr uint16_t DCF_PULSE_SHORT = 100;
constexpr uint16_t DCF_PULSE_LONG = 200;

// The second of a minute in which the next minute is prepared.
constexpr int DCF_PREPARE_SECOND = 58;

struct tstDCFMinute {
  bool bPrepared = false;
  int64_t lMark = 0;    // the minute mark from which abyBits are sent
  uint8_t byFlags = 0;  // season flags coded into it
  uint8_t abyBits[DCF_MINUTE_SIZE] = {};
};

// True in the second in which the next minute is prepared.
bool DCFPrepareDue(int64_t now);

// The pulse length of the second after `now`: in second 58 the one of second
// 59 (none, or a short one in minute 59 while a leap second is pending);
// otherwise the bit of the coming second from the minute prepared for it,
// none while no minute is prepared for that second and in second 59 of minute
// 59 while a leap second is pending (the leap second itself has no pulse).
uint16_t DCFPulseLength(const tstDCFMinute& minute, int64_t now, bool leapPending);

// Codes the minute sent from `mark` on: the time of mark + 60 s plus
// `offset` seconds, with the season flags. A time that cannot be broken down
// leaves the output without a prepared minute.
void CodeDCFMinute(tstDCFMinute& minute, int64_t mark, int32_t offset, uint8_t flags);

// The minute from `mark` on in the local time of a season (time-zone entry):
// the offset and summer flag of mark + 60 s, the announcement of the change
// from the season's status at `mark`. Without an offset for `mark` the
// minute is coded in UTC with flags 0 and `alarm` is raised; with one the
// alarm is cleared. The leap flag is added while CheckLeapSecondWarn holds
// for `mark`.
void PrepareSeasonMinute(tstDCFMinute& minute, unsigned season, int alarm, int64_t mark);

// The minute from `mark` on in UTC with the season flags of another output
// (`flags`), whose leap flag is replaced by CheckLeapSecondWarn for `mark`.
void PrepareUTCMinute(tstDCFMinute& minute, uint8_t flags, int64_t mark);
