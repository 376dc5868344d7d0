// The value encodings of the configuration file, apart from any file or
// Shared data access: numbers, masks, texts, dates and the cut of a clock
// line's time.
#pragma once

#include <cstddef>
#include <cstdint>

// "%x %x %x %x %x %x %x %x" of eight bytes: at most 8 * 3 characters.
constexpr size_t CFG_MASK_TEXT_LEN = 24;
// "hh:mm:ss DD.MM.YY" in the 20-byte date slots of the Shared data area.
constexpr size_t CFG_DATE_TEXT_LEN = 20;

// A decimal number as strtol reads it (0 for text that does not start with
// one). Read with 64 bits, so that a 32-bit value written unsigned ("%lu")
// reads back the same on 32- and 64-bit machines once cut to its field.
int64_t DecodeNumber(const char* text);

// Eight bytes from "%x %x %x %x %x %x %x %x", byte 0 first. False, mask
// unchanged, when fewer than eight numbers are found.
bool DecodeMask(const char* text, uint8_t* mask);
// Lower-case hexadecimal without leading zeros, single blanks.
void EncodeMask(const uint8_t* mask, char* text, size_t size);

// Copies text into a field of `size` bytes, cut to size - 1 characters and
// terminated.
void CopyTextField(char* field, size_t size, const char* text);

// True when the text can stand as one value in a generated file: it holds
// no line break and no other control character.
bool IsSingleLineText(const char* text);

// The UTC date text of a 32-bit Unix time, "%02d:%02d:%02d %02d.%02d.%02d"
// (hour, minute, second, day, month, two-digit year). The value counts as
// signed 32 bits, as time_t on the device. `text` holds CFG_DATE_TEXT_LEN.
void FormatConfigDate(uint32_t seconds, char* text);
// The inverse: true with the seconds when the text is a valid date (see
// CalcTimeDateToSec) between 1970 and the end of the device's 32-bit time.
bool ParseConfigDate(const char* text, uint32_t* seconds);

// Cuts a clock line's time down to the step of the impulse clocks:
// function 1 to 30 s, 2 unchanged, 3 to 12 s, 4 to 0, 8, 15 or 23 s within
// the 30 s period, any other to 60 s.
uint32_t CutLineTime(uint32_t seconds, uint8_t clockFunction);
