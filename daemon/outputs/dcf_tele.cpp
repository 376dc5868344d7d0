/*
 * Fills the 8-byte DCF77 minute bit by bit from a broken-down time. PrepareDCFTele clears the
 * buffer, converts the tm fields in place to DCF conventions and BCD, then writes the flags and
 * fields least significant bit first, followed by even parity over the minute, the hour and the
 * date. SetBit can only set bits, so every minute relies on that initial memset. DCFMinuteBit
 * reads bits back, both for the parities here and for the pulse choice elsewhere.
 */
#include "daemon/outputs/dcf_tele.h"

#include <cstring>

namespace {

// Positions of the fields within the minute.
constexpr int kAnnounce = 16;
constexpr int kSummer = 17;
constexpr int kWinter = 18;
constexpr int kLeap = 19;
constexpr int kStartOfTime = 20;
constexpr int kMinute = 21;      // 7 bits, parity at 28
constexpr int kMinuteParity = 28;
constexpr int kHour = 29;        // 6 bits, parity at 35
constexpr int kHourParity = 35;
constexpr int kDay = 36;         // 6 bits
constexpr int kWeekday = 42;     // 3 bits
constexpr int kMonth = 45;       // 5 bits
constexpr int kYear = 50;        // 8 bits
constexpr int kDateParity = 58;  // over 36..57

// Valid for 0..99 only. Example: 59 gives 5 << 4 | 9 = 0x59.
int Bcd(int value) { return (value / 10) << 4 | value % 10; }

// A false bit is left untouched, never cleared.
void SetBit(uint8_t* minute, int second, bool on) {
  if (on) minute[second / 8] = static_cast<uint8_t>(minute[second / 8] | 1u << (second % 8));
}

// `count` bits of `value`, least significant first, from `first` on.
void PutField(uint8_t* minute, int first, int count, int value) {
  for (int i = 0; i < count; ++i) SetBit(minute, first + i, ((value >> i) & 1) != 0);
}

// The even parity bit of seconds first..last.
void PutParity(uint8_t* minute, int first, int last, int at) {
  // Example: minute 0x59 has ones at bits 0, 3, 4 and 6, four in all, so the parity bit stays 0.
  bool odd = false;
  for (int s = first; s <= last; ++s) odd ^= DCFMinuteBit(minute, s);
  SetBit(minute, at, odd);
}

}  // namespace

bool DCFMinuteBit(const uint8_t minute[DCF_MINUTE_SIZE], int second) {
  return ((minute[second / 8] >> (second % 8)) & 1) != 0;
}

void PrepareDCFTele(struct tm* time, uint8_t flags, uint8_t minute[DCF_MINUTE_SIZE]) {
  std::memset(minute, 0, DCF_MINUTE_SIZE);
  // The month and weekday are moved to 1-based form before the BCD step, which needs the final
  // numbers.
  time->tm_mon += 1;
  if (time->tm_wday == 0) time->tm_wday = 7;
  // Adding 100 keeps years before 1900 in range: tm_year -5 gives 95, and 125 gives 25.
  time->tm_year = (time->tm_year % 100 + 100) % 100;
  time->tm_min = Bcd(time->tm_min);
  time->tm_hour = Bcd(time->tm_hour);
  time->tm_mday = Bcd(time->tm_mday);
  time->tm_mon = Bcd(time->tm_mon);
  time->tm_year = Bcd(time->tm_year);
  time->tm_wday = Bcd(time->tm_wday);

  const bool summer = (flags & DCF_FLAG_SUMMER) != 0;
  SetBit(minute, kAnnounce, (flags & DCF_FLAG_ANNOUNCE) != 0);
  SetBit(minute, kSummer, summer);
  SetBit(minute, kWinter, !summer);
  SetBit(minute, kLeap, (flags & DCF_FLAG_LEAP) != 0);
  // The start-of-time bit is always 1; bits 0 to 15 are left 0.
  SetBit(minute, kStartOfTime, true);
  PutField(minute, kMinute, 7, time->tm_min);
  PutParity(minute, kMinute, kMinuteParity - 1, kMinuteParity);
  PutField(minute, kHour, 6, time->tm_hour);
  PutParity(minute, kHour, kHourParity - 1, kHourParity);
  PutField(minute, kDay, 6, time->tm_mday);
  PutField(minute, kWeekday, 3, time->tm_wday);
  PutField(minute, kMonth, 5, time->tm_mon);
  PutField(minute, kYear, 8, time->tm_year);
  // The date parity spans day, weekday, month and year (seconds 36 to 57).
  PutParity(minute, kDay, kDateParity - 1, kDateParity);
}
