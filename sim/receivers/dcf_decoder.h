// Decodes a DCF77 pulse train as a receiver does: a second without pulse
// marks the end of a minute (a leap minute has 61 seconds: a short pulse in
// second 59, none in second 60), a pulse of 100 ms is a 0 bit and one of
// 200 ms a 1 bit; bit 20 is always 1 and three even parities (over the
// minute 21-28, the hour 29-35 and the date 36-58) guard the BCD fields.
// The bits of a minute give the time of the minute mark that ends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct DcfPulse {
  int64_t start_ns = 0;  // start in a continuous time (the world's), ns
  int length_ms = 0;
  int64_t label_s = 0;  // the emitter's second, named in messages only
};

struct DcfMinute {
  int64_t label_s = 0;  // of the pulse of second 0
  int64_t start_ns = 0;  // start of the pulse of second 0
  int seconds = 0;      // 60, 61 with a leap second
  bool complete = false;  // every second 0..58 (59) had one readable pulse
  int year = 0;  // 2000 + the two digits
  int month = 0;
  int day = 0;
  int weekday = 0;  // 1 Monday .. 7 Sunday
  int hour = 0;
  int minute = 0;
  bool summer = false;      // bits 17, 18 = 1, 0
  bool announce = false;    // bit 16: change of season ahead (A1)
  bool leap_warning = false;  // bit 19: leap second ahead (A2)
  std::vector<std::string> parity_faults;  // "minute", "hour", "date"
  // "bits 17/18 = 00" or "= 11": no season (the redundancy link's minutes
  // carry 00 while the sender's main output is off); empty when one is set.
  std::string season_fault;
  std::vector<std::string> faults;  // everything else that is wrong
};

// Pulses in order of their start; the pulses before the first minute mark
// and the unfinished last minute are not decoded.
std::vector<DcfMinute> DecodeDcfPulses(const std::vector<DcfPulse>& pulses);

// "2027-03-28 03:00 CEST weekday 7 A1=0 A2=0 parity ok", with " leap
// second" for a 61-second minute and the faults after it; a minute that
// could not be read names its first second and what was wrong.
std::string FormatDcfMinute(const DcfMinute& minute);

}  // namespace sim
