// Building a telegram: the format walked from the character after its
// opening quote, literals copied, each conversion encoding the variable
// the next entry of the variable list names.
#include <cstdio>

#include "daemon/outputs/telegram.h"
#include "daemon/outputs/telegram_token.h"

// Builds from the format the "TS" line stored; without one it returns -1, otherwise whatever
// PrepTeleStr returns.
int CTelegram::PrepTele(const timeval& tv, uint8_t season_flags, uint8_t* out, size_t capacity) {
  if (pszFormat_ == nullptr) {
    printf("PrepTele: no telegram format\n");
    return -1;
  }
  return PrepTeleStr(pszFormat_, tv, season_flags, out, capacity);
}

// Returns the number of bytes written to out, or -1. Conversions take the entries of the variable
// list in order, so the n-th conversion encodes the n-th listed variable; bytes already written
// stay in out after a failure.
int CTelegram::PrepTeleStr(const char* format, const timeval& tv, uint8_t season_flags, uint8_t* out,
                           size_t capacity) {
  if (format == nullptr || out == nullptr) return -1;
  if (format[0] != '"') {
    printf("PrepTeleStr: no start sign\n");
    return -1;
  }
  // Must run before the walk, since every conversion reads the values computed here for tv.
  if (!CalculateVariables(tv, season_flags)) {
    printf("PrepTeleStr: time out of range\n");
    return -1;
  }
  // The write position and the index into the variable list both start at zero.
  tstBuild b{out, capacity, 0, 0};
  const char* p = format + 1;
  for (;;) {
    const tstTeleToken t = NextTeleToken(p);
    switch (t.eKind) {
      case eTeleTok::End:
        // The closing quote ends the telegram; any text after it is ignored.
        return static_cast<int>(b.nPos);
      case eTeleTok::Literal:
        if (!Put(b, t.aby, static_cast<size_t>(t.nBytes))) return -1;
        break;
      // The reader has already stepped past the bad pair, so building goes on without output for
      // it.
      case eTeleTok::BadConv:
        printf("PrepTeleStr: wrong format char\n");
        break;
      case eTeleTok::BadDecimal:
        printf("PrepTeleStr: Wrong length decimal %i\n", static_cast<int>(b.nPos));
        return -1;
      case eTeleTok::BadEscape:
        printf("PrepTeleStr: wrong quoted char\n");
        return -1;
      case eTeleTok::Overrun:
        printf("PrepTeleStr: overrun\n");
        return -1;
      case eTeleTok::Conversion: {
        // A conversion beyond the end of the variable list writes nothing, and building continues.
        if (b.nNextVar >= lVarCount_) {
          printf("PrepTeleStr: no variable for conversion at %i\n", static_cast<int>(b.nPos));
          break;
        }
        // The index moves on before the range check, so an unknown code still uses up its entry of
        // the list.
        const int32_t code = alVarList_[b.nNextVar++];
        if (code < 0 || code >= TV_COUNT) {
          printf("GetVarPtr unknown var %i\n", static_cast<int>(code));
          break;
        }
        bool ok = true;
        switch (t.cConv) {
          case 'd': ok = EncodeDec(b, code, t.nDigits); break;
          case 'X': ok = EncodeHex(b, code); break;
          case 'c': ok = EncodeChar(b, code); break;
          // Both 's' and 'b' reach this branch; only 'b' writes the name as hexadecimal.
          default: ok = EncodeName(b, code, t.cConv == 'b'); break;
        }
        if (!ok) return -1;
        break;
      }
    }
  }
}

// Writes all n bytes or none. The first test keeps the subtraction from wrapping; with capacity
// 10, position 8 and n 3, the 2 free bytes are too few and nothing is written.
bool CTelegram::Put(tstBuild& b, const uint8_t* bytes, size_t n) const {
  if (b.nPos > b.nCap || b.nCap - b.nPos < n) {
    printf("PrepTeleStr: telegram longer than %u bytes\n", static_cast<unsigned>(b.nCap));
    return false;
  }
  for (size_t i = 0; i < n; ++i) b.pOut[b.nPos++] = bytes[i];
  return true;
}

// `digits` hexadecimal digits (lower case) of the value modulo 16^digits.
bool CTelegram::PutHex(tstBuild& b, uint32_t value, int digits) const {
  uint8_t text[8];
  // Fills from the right, so digits 2 of 0x1A5 gives "a5". The text buffer holds at most 8 digits.
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = static_cast<uint8_t>(kTeleHexDigits[value & 0xF]);
  return Put(b, text, static_cast<size_t>(digits));
}

// The checksum variables take their value from the bytes built so far.
int32_t CTelegram::ValueAt(const uint8_t* bytes, size_t pos, int32_t code) const {
  switch (code) {
    // The checksums cover only the bytes written so far, so where they stand in the format decides
    // what they sum.
    case TV_CHS: return CheckSum(bytes, pos);
    case TV_XCH: return CheckSumXOR(bytes, pos);
    case TV_X1C: return CheckSumXOR(bytes, pos) & 0xF;
    case TV_X2C: return 0;
    default: return alVar_[code];
  }
}

// The value modulo 10^digits, zero-padded.
bool CTelegram::EncodeDec(tstBuild& b, int32_t code, int digits) const {
  // Digits is 1-4, which the four-byte buffer needs. For year 2024 with %d2 the result is "24";
  // for -7 it is -7 % 100 = -7, plus 100, giving "93".
  int32_t modulo = 1;
  for (int i = 0; i < digits; ++i) modulo *= 10;
  int32_t value = ValueAt(b.pOut, b.nPos, code) % modulo;
  if (value < 0) value += modulo;
  uint8_t text[4];
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<uint8_t>('0' + value % 10);
  return Put(b, text, static_cast<size_t>(digits));
}

bool CTelegram::EncodeHex(tstBuild& b, int32_t code) const {
  const int digits = TeleHexDigits(code);
  // A variable with no hexadecimal width writes nothing and still succeeds. The cast makes a
  // negative value show as its low hexadecimal digits.
  return digits == 0 || PutHex(b, static_cast<uint32_t>(ValueAt(b.pOut, b.nPos, code)), digits);
}

bool CTelegram::EncodeChar(tstBuild& b, int32_t code) const {
  const int32_t value = ValueAt(b.pOut, b.nPos, code);
  uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), 0};
  switch (code) {
    case TV_MSE:
    case TV_JAR:
      bytes[0] = static_cast<uint8_t>(value % 100);
      break;
    case TV_JTG:
      // The day of year goes out high byte first, so 300 gives 0x01 0x2C.
      bytes[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
      bytes[1] = static_cast<uint8_t>(value & 0xFF);
      return Put(b, bytes, 2);
    case TV_X1C:
      bytes[0] = static_cast<uint8_t>(kTeleHexDigits[value & 0xF]);
      break;
    case TV_X2C:
      bytes[0] = '0';
      break;
    default:
      break;
  }
  return Put(b, bytes, 1);
}

// The name the variable selects, as it stands (%s) or as two hexadecimal
// digits per byte (%b).
bool CTelegram::EncodeName(tstBuild& b, int32_t code, bool hex) const {
  // A code without a name list writes nothing and does not fail the telegram. A value outside its
  // list gives "", which also writes nothing.
  const char* name = NameOf(code, alVar_[code]);
  if (name == nullptr) {
    printf("SetStringVarInTele not allowed var %i\n", static_cast<int>(code));
    return true;
  }
  for (; *name != '\0'; ++name) {
    const uint8_t c = static_cast<uint8_t>(*name);
    // With %b the name "Mo" is written as "4d6f".
    if (!(hex ? PutHex(b, c, 2) : Put(b, &c, 1))) return false;
  }
  return true;
}
