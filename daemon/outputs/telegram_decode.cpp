// Decoding a received telegram: the format walked against the bytes, each
// literal matched, each conversion read into its variable (the checksum
// variables checked against the bytes before them). Reads never pass the
// received length.
#include <cstdio>
#include <cstring>

#include "daemon/outputs/telegram.h"
#include "daemon/outputs/telegram_token.h"

namespace {

// Relies on the four checksum codes being the last entries of eTeleVar, from TV_CHS on.
bool IsCheckVar(int32_t code) { return code >= TV_CHS; }

}  // namespace

bool CTelegram::DecodeTele(const uint8_t* data, size_t length) {
  // Every variable starts as -1, meaning not carried, so CalculateTime keeps the given time's
  // field for any the telegram lacks.
  for (int32_t& v : alVar_) v = -1;
  if (pszFormat_ == nullptr) {
    printf("CheckTele: no telegram format\n");
    return false;
  }
  tstRead r{data, length, 0, 0};
  // Skips the format's opening double quote.
  const char* p = pszFormat_ + 1;
  for (;;) {
    const tstTeleToken t = NextTeleToken(p);
    switch (t.eKind) {
      case eTeleTok::End:
        return true;
      case eTeleTok::Literal:
        // Literal bytes must match one for one; the position check comes first, so reads stay
        // inside the received length.
        for (int i = 0; i < t.nBytes; ++i, ++r.nPos) {
          if (r.nPos >= r.nLen || data[r.nPos] != t.aby[i]) {
            printf("CheckTele: %i wrong char %i\n", t.nLit, static_cast<int>(r.nPos));
            return false;
          }
        }
        break;
      case eTeleTok::BadConv:
        break;
      case eTeleTok::BadDecimal:
        printf("CheckTele: Wrong length decimal %i\n", static_cast<int>(r.nPos));
        return false;
      case eTeleTok::BadEscape:
        printf("CheckTele: wrong quoted char\n");
        return false;
      case eTeleTok::Overrun:
        printf("CheckTele: overrun\n");
        return false;
      case eTeleTok::Conversion: {
        if (r.nNextVar >= lVarCount_) break;  // built without output as well
        const int32_t code = alVarList_[r.nNextVar++];
        // The list entry is used up even when its code is out of range, so later conversions stay
        // paired with later entries.
        if (code < 0 || code >= TV_COUNT) break;
        bool ok = true;
        switch (t.cConv) {
          case 'd': ok = DecodeDec(r, code, t.nDigits); break;
          case 'X': ok = DecodeHex(r, code); break;
          case 'c': ok = DecodeChar(r, code); break;
          // Any other conversion letter reads a name; 'b' reads it as pairs of hex digits.
          default: ok = DecodeName(r, code, t.cConv == 'b'); break;
        }
        if (!ok) return false;
        break;
      }
    }
  }
}

bool CTelegram::DecodeDec(tstRead& r, int32_t code, int digits) {
  int32_t value = 0;
  bool ok = r.nLen - r.nPos >= static_cast<size_t>(digits) &&
            AsciiToDec(reinterpret_cast<const char*>(r.pData + r.nPos), digits, value) == digits;
  if (ok && IsCheckVar(code)) {
    int32_t modulo = 1;
    for (int i = 0; i < digits; ++i) modulo *= 10;
    // Checksum values are compared, not stored: with 2 digits the modulo is 100, so an additive
    // sum of 231 must read "31".
    ok = value == ValueAt(r.pData, r.nPos, code) % modulo;
  }
  if (!ok) {
    printf("CheckTele: GetDecVarFromTele wrong %i\n", static_cast<int>(r.nPos));
    return false;
  }
  if (!IsCheckVar(code)) alVar_[code] = value;
  r.nPos += static_cast<size_t>(digits);
  return true;
}

bool CTelegram::DecodeHex(tstRead& r, int32_t code) {
  // The digit count comes from TeleHexDigits for each variable. Digits are read most significant
  // first, so "1F" gives 31, and a checksum is compared on its low 4 × digits bits.
  const int digits = TeleHexDigits(code);
  bool ok = r.nLen - r.nPos >= static_cast<size_t>(digits);
  int32_t value = 0;
  for (int i = 0; ok && i < digits; ++i) {
    const int d = AsciiToHex(r.pData[r.nPos + static_cast<size_t>(i)]);
    ok = d >= 0;
    value = value * 16 + d;
  }
  if (ok && IsCheckVar(code)) ok = value == (ValueAt(r.pData, r.nPos, code) & ((1 << (4 * digits)) - 1));
  if (!ok) {
    printf("CheckTele: GetHexVarFromTele wrong %i\n", static_cast<int>(r.nPos));
    return false;
  }
  // A variable with 0 digits consumes and stores nothing.
  if (!IsCheckVar(code) && digits > 0) alVar_[code] = value;
  r.nPos += static_cast<size_t>(digits);
  return true;
}

bool CTelegram::DecodeChar(tstRead& r, int32_t code) {
  // Day of year takes two raw bytes, high byte first, so 0x01 0x2C gives 300; every other variable
  // takes one byte.
  const size_t n = code == TV_JTG ? 2 : 1;
  bool ok = r.nLen - r.nPos >= n;
  int32_t value = 0;
  if (ok) {
    value = n == 2 ? r.pData[r.nPos] * 256 + r.pData[r.nPos + 1] : r.pData[r.nPos];
    switch (code) {
      case TV_CHS:
      case TV_XCH: ok = value == ValueAt(r.pData, r.nPos, code); break;
      // X1C must be the hex digit character for the value ValueAt gives, and X2C the character
      // '0'; neither is stored.
      case TV_X1C: ok = value == kTeleHexDigits[ValueAt(r.pData, r.nPos, code)]; break;
      case TV_X2C: ok = value == '0'; break;
      default: alVar_[code] = value; break;
    }
  }
  if (!ok) {
    printf("CheckTele: GetCharVarFromTele wrong %i\n", static_cast<int>(r.nPos));
    return false;
  }
  r.nPos += n;
  return true;
}

// A name as %s or %b sent it: the longest defined name of the variable
// that the bytes begin with gives the value. A variable without names, or
// whose names are all empty, was sent as nothing and reads nothing.
bool CTelegram::DecodeName(tstRead& r, int32_t code, bool hex) {
  // A variable without a name table consumes nothing and stays -1.
  if (NameOf(code, 0) == nullptr) return true;
  int32_t best = -1;
  size_t best_len = 0;
  bool any = false;
  for (int32_t value = 0; value <= 12; ++value) {
    const char* name = NameOf(code, value);
    const size_t len = strlen(name);
    if (len == 0) continue;
    any = true;
    const size_t sent = hex ? 2 * len : len;
    // Only a name longer, as sent, than the best match so far is tried, so the longest wins, and
    // among equal lengths the lowest value. With names "SO" and "SOM", the bytes "SOMX" give the
    // value of "SOM". In hex mode each character was sent as two digits, doubling the length.
    if (sent <= best_len || r.nLen - r.nPos < sent) continue;
    bool match = true;
    for (size_t i = 0; match && i < len; ++i) {
      const uint8_t c = static_cast<uint8_t>(name[i]);
      const uint8_t* at = r.pData + r.nPos + (hex ? 2 * i : i);
      match = hex ? at[0] == kTeleHexDigits[c >> 4] && at[1] == kTeleHexDigits[c & 0xF] : at[0] == c;
    }
    if (match) {
      best = value;
      best_len = sent;
    }
  }
  // When every name is empty, nothing is consumed and the variable stays -1.
  if (!any) return true;
  if (best < 0) {
    printf("CheckTele: GetStringVarFromTele wrong %i\n", static_cast<int>(r.nPos));
    return false;
  }
  alVar_[code] = best;
  r.nPos += best_len;
  return true;
}
