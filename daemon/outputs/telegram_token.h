// The pieces of a telegram format text (the text between the double quotes
// of a "TS" or "CS" line), read one at a time. Building, decoding and the
// load-time check walk a format with the same reader, so the three agree
// on every escape and conversion.
#pragma once

#include <cstddef>
#include <cstdint>

enum class eTeleTok {
  End,         // the closing double quote
  Literal,     // one or two bytes to copy or match
  Conversion,  // '%' and a conversion letter (with the digit count of %d)
  BadConv,     // '%' and a character that is no conversion: skipped
  Overrun,     // the text ended before the closing double quote
  BadEscape,   // a backslash before anything but '"', '\', 'n' or 'x' and two hex digits
  BadDecimal,  // %d without a digit count 1-4
};

// What a literal came from (the number of the decoder's mismatch message).
enum eTeleLit : int {
  TELE_LIT_PERCENT = 1,
  TELE_LIT_QUOTE = 2,
  TELE_LIT_BACKSLASH = 3,
  TELE_LIT_CRLF = 4,
  TELE_LIT_PLAIN = 5,
};

struct tstTeleToken {
  eTeleTok eKind;
  uint8_t aby[2];  // the literal's bytes
  int nBytes;      // 1 or 2
  int nLit;        // eTeleLit of a literal
  char cConv;      // 'X', 'd', 'c', 's' or 'b'
  int nDigits;     // 1-4 for 'd'
};

// Reads the token at p (a zero-terminated text, positioned after the
// opening quote or a previous token) and advances p past it. End, Overrun
// and BadDecimal leave p where it stands: the walk ends there.
tstTeleToken NextTeleToken(const char*& p);

// The hexadecimal digits telegrams use (lower case).
constexpr char kTeleHexDigits[] = "0123456789abcdef";

// Hexadecimal digits of a variable's %X (0: the conversion outputs and
// reads nothing).
int TeleHexDigits(int32_t code);
