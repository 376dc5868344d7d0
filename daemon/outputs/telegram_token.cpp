// Reading a telegram format text piece by piece.
#include "daemon/outputs/telegram_token.h"

#include "daemon/outputs/telegram.h"

namespace {

// Every field not set afterwards reads zero.
tstTeleToken Make(eTeleTok kind) {
  tstTeleToken t{};
  t.eKind = kind;
  return t;
}

tstTeleToken Literal(uint8_t byte, int lit) {
  tstTeleToken t = Make(eTeleTok::Literal);
  t.aby[0] = byte;
  t.nBytes = 1;
  t.nLit = lit;
  return t;
}

// Expects p at the '%'. "%%" gives a '%' literal. "%d3" advances p by three and sets three digits.
// A %d with a missing count, or a count outside 1-4, leaves p at the '%'.
tstTeleToken Conversion(const char*& p) {
  const char c = p[1];
  if (c == '\0') return Make(eTeleTok::Overrun);
  if (c == '%') {
    p += 2;
    return Literal('%', TELE_LIT_PERCENT);
  }
  if (c == 'X' || c == 'c' || c == 's' || c == 'b') {
    p += 2;
    tstTeleToken t = Make(eTeleTok::Conversion);
    t.cConv = c;
    return t;
  }
  if (c == 'd') {
    const char n = p[2];
    if (n < '1' || n > '4') return Make(eTeleTok::BadDecimal);
    p += 3;
    tstTeleToken t = Make(eTeleTok::Conversion);
    t.cConv = 'd';
    t.nDigits = n - '0';
    return t;
  }
  // The closing quote after a lone '%' still ends the text.
  p += c == '"' ? 1 : 2;
  return Make(eTeleTok::BadConv);
}

// "\n" becomes the two bytes CR LF. "\x" takes exactly two hexadecimal digits: "\x4g" is refused.
tstTeleToken Escape(const char*& p) {
  const char c = p[1];
  switch (c) {
    case '\0':
      return Make(eTeleTok::Overrun);
    case '"':
      p += 2;
      return Literal('"', TELE_LIT_QUOTE);
    case '\\':
      p += 2;
      return Literal('\\', TELE_LIT_BACKSLASH);
    case 'n': {
      p += 2;
      tstTeleToken t = Literal('\r', TELE_LIT_CRLF);
      t.aby[1] = '\n';
      t.nBytes = 2;
      return t;
    }
    case 'x': {
      const int high = CTelegram::AsciiToHex(static_cast<unsigned char>(p[2]));
      // The low digit is read only when the high one is valid, so a text ending right after "\x"
      // is never read past its terminator.
      const int low = high < 0 ? -1 : CTelegram::AsciiToHex(static_cast<unsigned char>(p[3]));
      if (low < 0) return Make(eTeleTok::BadEscape);
      p += 4;
      return Literal(static_cast<uint8_t>(high * 16 + low), TELE_LIT_PLAIN);
    }
    default:
      return Make(eTeleTok::BadEscape);
  }
}

}  // namespace

tstTeleToken NextTeleToken(const char*& p) {
  switch (*p) {
    case '\0':
      return Make(eTeleTok::Overrun);
    case '"':
      return Make(eTeleTok::End);
    case '%':
      return Conversion(p);
    case '\\':
      return Escape(p);
    default:
      // Any other character is copied as one byte.
      return Literal(static_cast<uint8_t>(*p++), TELE_LIT_PLAIN);
  }
}

// Three digits reach 0xfff (4095), enough for a year such as 2024 (7e8) or a day of year. One
// digit suits the small counters and flags.
int TeleHexDigits(int32_t code) {
  switch (code) {
    case TV_MSE:
    case TV_JAR:
    case TV_JTG:
      return 3;
    case TV_ZSE:
    case TV_MNT:
    case TV_SAI:
    case TV_AKS:
    case TV_SST:
    case TV_AMF:
    case TV_SYA:
      return 1;
    case TV_HSE:
    case TV_SEK:
    case TV_MIN:
    case TV_STD:
    case TV_MTG:
    case TV_DOW:
    case TV_KAW:
    case TV_TMQ:
    case TV_CHS:
    case TV_XCH:
      return 2;
    default:
      return 0;
  }
}
