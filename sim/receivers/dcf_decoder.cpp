/*
 * Decodes a run of timed DCF77 pulses into minutes and formats each minute as one line.
 * DecodeDcfPulses finds gaps of at least 1.5 s and keeps as minute marks those confirmed by
 * another gap a minute away, or the last one. The pulses between two marks go to DecodeMinute,
 * which turns each second's pulse length into a bit; DecodeBits then reads the BCD fields and
 * parities. Faults are collected as text in DcfMinute instead of stopping the decode, and
 * FormatDcfMinute prints either those faults or the decoded date.
 */
#include "sim/receivers/dcf_decoder.h"

#include <time.h>

#include <cstdio>
#include <limits>

namespace sim {

namespace {

constexpr int64_t kSecondNs = 1000000000;
// A gap this long between two pulses is the second without pulse.
constexpr int64_t kMinuteGapNs = kSecondNs * 3 / 2;
// A pulse of 100 ms is bit 0 and one of 200 ms is bit 1, each within ±30 ms.
constexpr int kShortMs = 100;
constexpr int kLongMs = 200;
constexpr int kToleranceMs = 30;

// Whole seconds from `from` to `to`, to the nearest.
int64_t SecondsBetween(int64_t from, int64_t to) {
  const int64_t span = to - from;
  // Rounds halves away from zero in both directions; for example, 1.5 s gives 2 and -1.5 s gives
  // -2.
  return span >= 0 ? (span + kSecondNs / 2) / kSecondNs : -((-span + kSecondNs / 2) / kSecondNs);
}

std::string Utc(int64_t seconds) {
  char text[80];
  const time_t t = static_cast<time_t>(seconds);
  tm fields{};
  // When time_t cannot hold the value, or gmtime_r fails, the raw seconds are printed instead.
  if (static_cast<int64_t>(t) != seconds || gmtime_r(&t, &fields) == nullptr) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  }
  return text;
}

// A decoded field with leading zeros; "??" for one that is not BCD.
std::string Field(int value, int width) {
  if (value < 0) return std::string(static_cast<size_t>(width), '?');
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// BCD of bits first .. first + n - 1, least significant first; -1 when a
// digit is above 9.
int Bcd(const int* bits, int first, int n) {
  // The first four bits are units (1, 2, 4, 8) and the rest are tens. For example, bits
  // 1,0,1,0,1,1 give 5 + 30 = 35. Only the units digit is checked here; CheckField checks the
  // whole value.
  static const int kWeights[] = {1, 2, 4, 8, 10, 20, 40, 80};
  int units = 0;
  int tens = 0;
  for (int i = 0; i < n; ++i) (i < 4 ? units : tens) += bits[first + i] * kWeights[i];
  if (units > 9) return -1;
  return units + tens;
}

bool EvenParity(const int* bits, int first, int last) {
  int ones = 0;
  // The range includes the parity bit itself, so an even count of ones means the parity holds.
  for (int s = first; s <= last; ++s) ones += bits[s];
  return ones % 2 == 0;
}

void CheckField(DcfMinute& minute, const char* name, int value, int low, int high) {
  if (value >= low && value <= high) return;
  // Only Bcd's -1 is negative, so a negative value means a digit was not BCD.
  minute.faults.push_back(std::string(name) + (value < 0 ? " not BCD" : " out of range"));
}

void DecodeBits(DcfMinute& minute, const int* bits) {
  minute.announce = bits[16] != 0;
  minute.summer = bits[17] != 0;
  minute.leap_warning = bits[19] != 0;
  // Bits 17 and 18 must differ; when they are equal this is recorded apart from the other faults.
  if (bits[17] == bits[18]) {
    minute.season_fault = "bits 17/18 = " + std::to_string(bits[17]) + std::to_string(bits[18]);
  }
  if (bits[20] != 1) minute.faults.push_back("bit 20 = 0");
  minute.minute = Bcd(bits, 21, 7);
  minute.hour = Bcd(bits, 29, 6);
  minute.day = Bcd(bits, 36, 6);
  // The weekday is plain binary, so it is never -1; a 0 is caught by the 1..7 range check.
  minute.weekday = bits[42] + 2 * bits[43] + 4 * bits[44];
  minute.month = Bcd(bits, 45, 5);
  const int year = Bcd(bits, 50, 8);
  minute.year = year < 0 ? -1 : 2000 + year;
  if (!EvenParity(bits, 21, 28)) minute.parity_faults.push_back("minute");
  if (!EvenParity(bits, 29, 35)) minute.parity_faults.push_back("hour");
  // Date parity covers bits 36..58: day, weekday, month and year, plus the parity bit.
  if (!EvenParity(bits, 36, 58)) minute.parity_faults.push_back("date");
  CheckField(minute, "minute", minute.minute, 0, 59);
  CheckField(minute, "hour", minute.hour, 0, 23);
  CheckField(minute, "day", minute.day, 1, 31);
  CheckField(minute, "weekday", minute.weekday, 1, 7);
  CheckField(minute, "month", minute.month, 1, 12);
  CheckField(minute, "year", year, 0, 99);
}

// The pulses [first, end) of one minute of `seconds` seconds.
DcfMinute DecodeMinute(const std::vector<DcfPulse>& pulses, size_t first, size_t end, int seconds) {
  DcfMinute minute;
  minute.label_s = pulses[first].label_s;
  minute.start_ns = pulses[first].start_ns;
  minute.seconds = seconds;
  int lengths[61] = {};
  int counts[61] = {};
  for (size_t i = first; i < end; ++i) {
    // Each pulse's second is its distance from the minute's first pulse, rounded to whole seconds.
    const int64_t s = SecondsBetween(pulses[first].start_ns, pulses[i].start_ns);
    if (s < 0 || s >= seconds) continue;  // cannot be: the minute ends with a gap
    lengths[s] = pulses[i].length_ms;
    ++counts[s];
  }
  // A 60 s minute has pulses in seconds 0..58; a 61 s leap minute also has one in 59.
  const int last_with_pulse = seconds - 2;  // 58, or 59 before a leap second
  int bits[61] = {};
  for (int s = 0; s <= last_with_pulse; ++s) {
    if (counts[s] == 0) {
      minute.faults.push_back("no pulse in second " + std::to_string(s));
    } else if (counts[s] > 1) {
      minute.faults.push_back(std::to_string(counts[s]) + " pulses in second " + std::to_string(s));
    } else if (lengths[s] >= kLongMs - kToleranceMs && lengths[s] <= kLongMs + kToleranceMs) {
      bits[s] = 1;
    } else if (lengths[s] < kShortMs - kToleranceMs || lengths[s] > kShortMs + kToleranceMs) {
      minute.faults.push_back("pulse of " + std::to_string(lengths[s]) + " ms in second " + std::to_string(s));
    }
  }
  // Bits are decoded only when every second had exactly one pulse of a known length; otherwise the
  // minute carries no date.
  minute.complete = minute.faults.empty();
  if (!minute.complete) return minute;
  // This fault is added after complete was set, so the minute is still decoded and formatted with
  // its date.
  if (seconds == 61 && bits[59] != 0) minute.faults.push_back("long pulse in leap second 59");
  DecodeBits(minute, bits);
  return minute;
}

}  // namespace

std::vector<DcfMinute> DecodeDcfPulses(const std::vector<DcfPulse>& pulses) {
  // Pulses that follow a second without pulse. A missing pulse within a
  // minute leaves such a gap as well: a gap counts as a minute mark when
  // another one lies a minute (60 or 61 s) before or after it, or when it is
  // the last one.
  std::vector<size_t> gaps;
  for (size_t i = 1; i < pulses.size(); ++i) {
    // Each gap is recorded as the index of the pulse after it, which is second 0 of the next
    // minute.
    if (pulses[i].start_ns - pulses[i - 1].start_ns >= kMinuteGapNs) gaps.push_back(i);
  }
  auto a_minute_apart = [&](size_t a, size_t b) {
    const int64_t span = SecondsBetween(pulses[a].start_ns, pulses[b].start_ns);
    return span == 60 || span == 61 || span == -60 || span == -61;
  };
  std::vector<size_t> marks;
  for (size_t g = 0; g < gaps.size(); ++g) {
    // The last gap counts unconditionally; any other gap needs a partner 60 or 61 s away, so a gap
    // left by one missing pulse in mid-minute is dropped and DecodeMinute then reports the missing
    // second.
    bool confirmed = g + 1 == gaps.size();
    for (size_t h = 0; h < gaps.size() && !confirmed; ++h) confirmed = h != g && a_minute_apart(gaps[g], gaps[h]);
    if (confirmed) marks.push_back(gaps[g]);
  }
  std::vector<DcfMinute> minutes;
  for (size_t m = 0; m < marks.size(); ++m) {
    const size_t start = marks[m];
    DcfMinute faulty;
    faulty.label_s = pulses[start].label_s;
    faulty.start_ns = pulses[start].start_ns;
    if (m + 1 == marks.size()) {
      // Unfinished: the pulses go on without a minute mark or have not yet reached one.
      const int64_t span = SecondsBetween(pulses[start].start_ns, pulses.back().start_ns);
      // After the last mark, spans under 61 s are a minute still running and give no entry.
      if (span >= 61) {
        // A span too large for int is stored as 0 seconds.
        faulty.seconds = static_cast<int>(span < std::numeric_limits<int>::max() ? span : 0);
        faulty.faults.push_back("no minute mark after " + std::to_string(span) + " s");
        minutes.push_back(faulty);
      }
      break;
    }
    const int64_t seconds = SecondsBetween(pulses[start].start_ns, pulses[marks[m + 1]].start_ns);
    // Any other span between marks gives a faulty minute with no decoded fields and complete left
    // false.
    if (seconds == 60 || seconds == 61) {
      minutes.push_back(DecodeMinute(pulses, start, marks[m + 1], static_cast<int>(seconds)));
    } else {
      faulty.seconds = static_cast<int>(seconds < std::numeric_limits<int>::max() ? seconds : 0);
      faulty.faults.push_back("minute of " + std::to_string(seconds) + " s");
      minutes.push_back(faulty);
    }
  }
  return minutes;
}

std::string FormatDcfMinute(const DcfMinute& minute) {
  // An incomplete minute prints only its start and its faults.
  if (!minute.complete) {
    std::string line = "minute from " + Utc(minute.label_s) + ":";
    const char* separator = " ";
    for (const std::string& fault : minute.faults) {
      line += separator + fault;
      separator = ", ";
    }
    return line;
  }
  char text[64];
  // A1 is the announce bit (16) and A2 the leap warning bit (19).
  std::snprintf(text, sizeof text, " %s weekday %d A1=%d A2=%d", minute.summer ? "CEST" : "CET", minute.weekday,
                minute.announce ? 1 : 0, minute.leap_warning ? 1 : 0);
  std::string line = Field(minute.year, 4) + "-" + Field(minute.month, 2) + "-" + Field(minute.day, 2) + " " +
                     Field(minute.hour, 2) + ":" + Field(minute.minute, 2) + text;
  if (minute.parity_faults.empty()) {
    line += " parity ok";
  } else {
    line += " parity wrong (";
    for (size_t i = 0; i < minute.parity_faults.size(); ++i) {
      line += (i == 0 ? "" : ", ") + minute.parity_faults[i];
    }
    line += ")";
  }
  // A 61 s minute is marked, and any season or range faults follow.
  if (minute.seconds == 61) line += " leap second";
  if (!minute.season_fault.empty()) line += ", " + minute.season_fault;
  for (const std::string& fault : minute.faults) line += ", " + fault;
  return line;
}

}  // namespace sim
