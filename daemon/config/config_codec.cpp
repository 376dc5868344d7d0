// Value encodings of the configuration file.
#include "daemon/config/config_codec.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "src/orb_util/date_parse.h"

// Leading blanks and a sign are accepted and anything after the digits is ignored, so "12abc"
// reads as 12; strtoll saturates at INT64_MIN or INT64_MAX on overflow.
int64_t DecodeNumber(const char* text) {
  return text == nullptr ? 0 : static_cast<int64_t>(std::strtoll(text, nullptr, 10));
}

bool DecodeMask(const char* text, uint8_t* mask) {
  if (text == nullptr) return false;
  unsigned v[8];
  // The numbers go into v first, so a text with fewer than eight leaves mask untouched; each %x
  // may also carry a 0x prefix.
  if (std::sscanf(text, "%x %x %x %x %x %x %x %x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                  &v[7]) < 8) {
    return false;
  }
  // Only the low byte of each number is kept: "1ff" stores 0xff.
  for (size_t i = 0; i < 8; ++i) mask[i] = static_cast<uint8_t>(v[i]);
  return true;
}

void EncodeMask(const uint8_t* mask, char* text, size_t size) {
  std::snprintf(text, size, "%x %x %x %x %x %x %x %x", mask[0], mask[1], mask[2], mask[3], mask[4],
                mask[5], mask[6], mask[7]);
}

void CopyTextField(char* field, size_t size, const char* text) {
  if (size == 0) return;
  // strnlen never reads more than size - 1 characters, and the memset zero-fills the rest, so with
  // size 4 "abcdef" becomes "abc" followed by one zero byte.
  const size_t len = text == nullptr ? 0 : strnlen(text, size - 1);
  std::memcpy(field, text == nullptr ? "" : text, len);
  std::memset(field + len, 0, size - len);
}

bool IsSingleLineText(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    // Tab, CR and DEL are refused as well as LF; bytes from 0x80 up pass.
    if (*p < 0x20 || *p == 0x7f) return false;
  }
  return true;
}

void FormatConfigDate(uint32_t seconds, char* text) {
  // Read as signed, so 0 gives "00:00:00 01.01.70" and 0x80000000 falls before 1970.
  const time_t t = static_cast<int32_t>(seconds);
  struct tm utc {};
  gmtime_r(&t, &utc);
  char full[64];
  std::snprintf(full, sizeof full, "%02d:%02d:%02d %02d.%02d.%02d", utc.tm_hour, utc.tm_min, utc.tm_sec,
                utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
  // The 64-byte buffer takes whatever snprintf writes; CopyTextField cuts it to 19 characters.
  CopyTextField(text, CFG_DATE_TEXT_LEN, full);
}

bool ParseConfigDate(const char* text, uint32_t* seconds) {
  timeval tv{};
  if (CalcTimeDateToSec(text, &tv) != 0) return false;
  const int64_t value = static_cast<int64_t>(tv.tv_sec);
  // Keeps to the signed range FormatConfigDate reads, so a parsed date formats back to the same
  // text.
  if (value < 0 || value > INT32_MAX) return false;
  *seconds = static_cast<uint32_t>(value);
  return true;
}

uint32_t CutLineTime(uint32_t seconds, uint8_t clockFunction) {
  switch (clockFunction) {
    case 1:
      // 95 s gives 90.
      return seconds - seconds % 30;
    case 2:
      return seconds;
    case 3:
      return seconds - seconds % 12;
    case 4: {
      // 7.5 s steps: 8 and 7 s alternately.
      const uint32_t within = seconds % 30;
      // 47 s: within is 17, the step 15, so 45.
      const uint32_t step = within >= 23 ? 23 : within >= 15 ? 15 : within >= 8 ? 8 : 0;
      return seconds - within + step;
    }
    default:
      // 125 s gives 120.
      return seconds - seconds % 60;
  }
}
