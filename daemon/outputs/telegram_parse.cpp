// Loading a telegram definition file: the line kinds, the keywords and
// their arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/outputs/telegram.h"
#include "daemon/outputs/telegram_token.h"
#include "platform/io.h"

namespace {

// The keywords in the order they are searched (the first match wins).
enum eTeleKeyword : int {
  KW_CTC, KW_MTS, KW_TEL, KW_TS, KW_TV, KW_PM, KW_CS, KW_SO, KW_TI, KW_SM, KW_SZ,
  KW_TC, KW_PS, KW_SU, KW_TO, KW_AS, KW_ZF, KW_LZ, KW_ZP, KW_ZT, KW_CK, KW_WT,
  KW_DW, KW_MO, KW_SA, KW_AK, KW_ST, KW_AM, KW_SY, KW_TQ, KW_EE, KW_COUNT
};

constexpr const char* kKeywords[KW_COUNT] = {"CTC", "MTS", "TEL", "TS", "TV", "PM", "CS", "SO",
                                             "TI",  "SM",  "SZ",  "TC", "PS", "SU", "TO", "AS",
                                             "ZF",  "LZ",  "ZP",  "ZT", "CK", "WT", "DW", "MO",
                                             "SA",  "AK",  "ST",  "AM", "SY", "TQ", "EE"};

// Reads an integer at p and moves p past it. Kind 'i': decimal, or C
// notation with 0x (hexadecimal) or a leading 0 (octal); 'd': decimal;
// 'x': hexadecimal with or without 0x. Leading blanks and a sign are
// allowed. False without a digit or for a value outside 32 bits.
bool ScanInt(const char*& p, char kind, int32_t& out) {
  const char* q = p;
  while (*q == ' ' || *q == '\t') ++q;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  int base = kind == 'x' ? 16 : 10;
  const bool prefix = q[0] == '0' && (q[1] == 'x' || q[1] == 'X');
  if (kind != 'd' && prefix && CTelegram::AsciiToHex(static_cast<unsigned char>(q[2])) >= 0) {
    base = 16;
    q += 2;
  } else if (kind == 'i' && q[0] == '0') {
    base = 8;
  }
  int64_t value = 0;
  int digits = 0;
  for (;; ++q, ++digits) {
    const int d = CTelegram::AsciiToHex(static_cast<unsigned char>(*q));
    if (d < 0 || d >= base) break;
    value = value * base + d;
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  if (digits == 0) return false;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  out = static_cast<int32_t>(value);
  p = q;
  return true;
}

// Reads the integers of a pattern such as "i:i:i!" (letters are integers of
// that kind, other characters literals) into out[]; the literal after the
// last integer may be missing, as with sscanf.
bool ScanInts(const char* arg, const char* pattern, int32_t* out) {
  const char* p = arg;
  int n = 0;
  for (const char* c = pattern; *c != '\0'; ++c) {
    if (*c == 'i' || *c == 'd' || *c == 'x') {
      if (!ScanInt(p, *c, out[n++])) return false;
    } else if (*p == *c) {
      ++p;
    } else if (c[1] != '\0') {
      return false;
    }
  }
  return true;
}

// One integer argument within [lo, hi] into the member, which a refused
// argument leaves 0.
bool ScanRange(const char* arg, const char* pattern, int32_t lo, int32_t hi, int32_t& member) {
  int32_t v = 0;
  member = 0;
  if (!ScanInts(arg, pattern, &v) || v < lo || v > hi) return false;
  member = v;
  return true;
}

// The index of the word the argument holds (up to a '!', blank or the end)
// within words[], or -1.
int ScanWord(const char* arg, const char* const* words, int count) {
  const size_t len = strcspn(arg, "! \t");
  for (int i = 0; i < count; ++i) {
    if (strlen(words[i]) == len && strncmp(arg, words[i], len) == 0) return i;
  }
  return -1;
}

bool ScanChoice(const char* arg, const char* const* words, int count, int32_t first, int32_t& member) {
  const int i = ScanWord(arg, words, count);
  member = i < 0 ? 0 : first + i;
  return i >= 0;
}

// Reads one line of at most TELE_LINE_MAX bytes into line (terminated,
// line end removed); false at the end of the file. A longer line is
// consumed whole and reported through `too_long`.
bool ReadLine(FILE* f, char (&line)[TELE_LINE_MAX + 1], bool& too_long) {
  size_t n = 0;
  int c = 0;
  too_long = false;
  while ((c = getc(f)) != EOF && c != '\n') {
    if (n < TELE_LINE_MAX) {
      line[n++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
  }
  line[n] = '\0';
  if (n > 0 && line[n - 1] == '\r') line[n - 1] = '\0';
  return c != EOF || n > 0 || too_long;
}

}  // namespace

int CTelegram::ParseTeleFile(const char* path) {
  Clear();
  printf("ParseTeleFile: File=%s\n", path != nullptr ? path : "");
  FILE* f = path != nullptr ? plat::Fopen(path, "r") : nullptr;
  if (f == nullptr) {
    printf("ParseTeleFile: No file\n");
    return -1;
  }
  static_assert(TELE_LINE_MAX < 4096, "the line buffer lives on the stack");
  char line[TELE_LINE_MAX + 1];
  bool too_long = false;
  int result = 0;
  for (int number = 1; result == 0 && ReadLine(f, line, too_long); ++number) {
    if (too_long) {
      printf("ParseTeleFile: line too long %i\n", number);
      printf("ParseTeleFile: Unkwown or wrong command\n");
      result = number;
    } else if (ParseLine(line, number) != 0) {
      result = number;
    }
  }
  fclose(f);
  if (result != 0) return result;
  return lFileType_ != TELE_FILE_NONE && byEOF_ != 0 ? 0 : -1;
}

int CTelegram::ParseLine(const char* line, int number) {
  const char* mark = strpbrk(line, ";@!");
  if (mark == nullptr || *mark == ';') return 0;
  if (*mark == '@') {
    printf("Filename line: %i %s\n", number - 1, line);
    return 0;
  }
  const char* text = mark + 1;
  int keyword = 0;
  while (keyword < KW_COUNT && strncmp(text, kKeywords[keyword], strlen(kKeywords[keyword])) != 0) ++keyword;
  if (keyword == KW_COUNT) {
    printf("Command line: unknown cmd: %s\n", line);
    printf("ParseTeleFile: Unkwown or wrong command\n");
    return 1;
  }
  const char* arg = text + strlen(kKeywords[keyword]);
  // A two-letter keyword is followed by '!'; "PM" and "EE", whose argument
  // is ignored, may also end the line.
  const bool bare = (keyword == KW_PM || keyword == KW_EE) && *arg == '\0';
  const bool two_letters = strlen(kKeywords[keyword]) == 2;
  if ((two_letters && !bare && *arg++ != '!') || !ApplyKeyword(keyword, arg)) {
    printf("Command line: error in: %s\n", line);
    printf("ParseTeleFile: Unkwown or wrong command\n");
    return 1;
  }
  return 0;
}

bool CTelegram::ApplyKeyword(int keyword, const char* arg) {
  static constexpr const char* kSyncModes[] = {"tcorr", "char"};
  static constexpr const char* kSupervision[] = {"none", "any", "test", "time"};
  static constexpr const char* kAlarmFormats[] = {"ascii", "bin"};
  int32_t v[3] = {0, 0, 0};
  switch (keyword) {
    case KW_CTC: lFileType_ = TELE_FILE_CTC; return true;
    case KW_MTS: lFileType_ = TELE_FILE_MTS; return true;
    case KW_TEL: lFileType_ = TELE_FILE_TEL; return true;
    case KW_TS: return ParseFormat(arg);
    case KW_TV: return ParseVarList(arg);
    case KW_PM: by24h_ = 0; return true;
    case KW_CS: return ParseCommandText(arg);
    case KW_SO:
      lSOHour_ = lSOMin_ = lSOSec_ = 0;
      if (!ScanInts(arg, "i:i:i!", v) || v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 59) {
        return false;
      }
      lSOHour_ = v[0];
      lSOMin_ = v[1];
      lSOSec_ = v[2];
      return true;
    case KW_TI: return ParseInterval(arg);
    case KW_SM: return ScanChoice(arg, kSyncModes, 2, 1, lSyncMode_);
    case KW_SZ: {
      int32_t c = 0;
      const bool ok = ScanRange(arg, "x!", 0, 255, c);
      bySyncChar_ = static_cast<uint8_t>(c);
      return ok;
    }
    case KW_TC: return ScanRange(arg, "d!", -90, 995, lTeleCorr_);
    case KW_PS: return ScanRange(arg, "d!", 0, 800, lSyncCorr_);
    case KW_SU: return ScanChoice(arg, kSupervision, 4, 0, lSupervision_);
    case KW_TO: return ScanRange(arg, "d!", 0, 9999, lAliveTimeout_);
    case KW_AS: return ParseAlarmText(arg);
    case KW_ZF: return ScanChoice(arg, kAlarmFormats, 2, 0, lAlarmFormat_);
    case KW_LZ: return ScanRange(arg, "d!", 1, 64, lTimeLen_);
    case KW_ZP:
      memset(alTimePos_, 0, sizeof(alTimePos_));
      if (!ScanInts(arg, "d,d,d!", v)) return false;
      for (int32_t p : v) {
        if (p < 1 || p > 64) return false;
      }
      memcpy(alTimePos_, v, sizeof(alTimePos_));
      return true;
    case KW_ZT: return ScanRange(arg, "d!", 0, 255, lTimeRange_);
    case KW_CK: {
      constexpr int32_t kMax = static_cast<int32_t>(TELE_MAX_LEN);
      lCkStart_ = lCkEnd_ = 0;
      if (!ScanInts(arg, "d,d!", v) || v[0] < 0 || v[0] > kMax || v[1] < -kMax || v[1] > kMax) return false;
      lCkStart_ = v[0];
      lCkEnd_ = v[1];
      return true;
    }
    case KW_WT: return ParseNameList(arg, aszWeekday_, 7);
    case KW_DW: return ScanRange(arg, "d!", 0, 3, lDowMode_);
    case KW_MO: return ParseNameList(arg, aszMonth_, 12);
    case KW_SA: return ParseNameList(arg, aszSeason_, 3);
    case KW_AK: return ParseNameList(arg, aszAnnounce_, 2);
    case KW_ST: return ParseNameList(arg, aszSeasonState_, 4);
    case KW_AM: return ParseNameList(arg, aszAmPm_, 2);
    case KW_SY: return ParseNameList(arg, aszSyncAlarm_, 2);
    case KW_TQ:
      lQualParam_ = lQualMode_ = 0;
      if (!ScanInts(arg, "d!d!", v)) return false;
      lQualParam_ = v[0];
      lQualMode_ = v[1];
      return true;
    case KW_EE: byEOF_ = 1; return true;
    default: return false;
  }
}

bool CTelegram::ParseFormat(const char* arg) {
  free(pszFormat_);
  pszFormat_ = nullptr;
  const size_t len = CheckTeleString(arg);
  if (len == 0) return false;
  pszFormat_ = strndup(arg, len);
  return pszFormat_ != nullptr;
}

size_t CTelegram::CheckTeleString(const char* format) {
  if (format[0] != '"') {
    printf("CheckTeleString: no start sign\n");
    return 0;
  }
  const char* p = format + 1;
  for (;;) {
    const tstTeleToken t = NextTeleToken(p);
    switch (t.eKind) {
      case eTeleTok::End: return static_cast<size_t>(p - format) + 1;
      case eTeleTok::Literal:
      case eTeleTok::Conversion: break;
      case eTeleTok::BadConv: printf("CheckTeleString: wrong format char\n"); break;
      case eTeleTok::BadDecimal:
        printf("CheckTeleString: Wrong length decimal %i\n", static_cast<int>(p - format));
        return 0;
      case eTeleTok::BadEscape: printf("CheckTeleString: wrong quoted char\n"); return 0;
      case eTeleTok::Overrun: printf("CheckTeleString: overrun\n"); return 0;
    }
  }
}

// "CS" n!l then the quoted text: the text, prepared like a telegram, must
// come out l bytes long (1-20, no zero byte); l = 0 empties command n.
bool CTelegram::ParseCommandText(const char* arg) {
  const char* p = arg;
  int32_t number = 0;
  int32_t length = 0;
  if (!ScanInt(p, 'x', number) || number < TELE_CMD_FIRST || number > TELE_CMD_LAST) return false;
  char* command = aszCmd_[number - TELE_CMD_FIRST];
  command[0] = '\0';
  if (*p++ != '!' || !ScanInt(p, 'i', length) || length < 0 || length >= static_cast<int32_t>(TELE_CMD_LEN)) {
    return false;
  }
  if (length == 0) return true;
  if (*p == '!') ++p;
  while (*p == ' ' || *p == '\t') ++p;
  if (CheckTeleString(p) == 0) return false;
  uint8_t text[TELE_MAX_LEN];
  const timeval epoch{0, 0};
  const int n = PrepTeleStr(p, epoch, 0, text, sizeof(text));
  if (n != length || memchr(text, 0, static_cast<size_t>(n)) != nullptr) return false;
  memcpy(command, text, static_cast<size_t>(n));
  command[n] = '\0';
  return true;
}

// "TI": s, m, h (period 1), p!H:M:S! (all three periods) or d!H:M:S! (the
// next free daily time). Every "TI" line first clears the periods.
bool CTelegram::ParseInterval(const char* arg) {
  lSecPeriod_ = lMinPeriod_ = lHourPeriod_ = 0;
  int32_t v[3] = {0, 0, 0};
  switch (arg[0]) {
    case 's': lSecPeriod_ = 1; return true;
    case 'm': lMinPeriod_ = 1; return true;
    case 'h': lHourPeriod_ = 1; return true;
    case 'p':
      if (arg[1] != '!' || !ScanInts(arg + 2, "i:i:i!", v) || v[0] < 0 || v[0] > 24 || v[1] < 0 || v[1] > 60 ||
          v[2] < 0 || v[2] > 60) {
        return false;
      }
      lHourPeriod_ = v[0];
      lMinPeriod_ = v[1];
      lSecPeriod_ = v[2];
      return true;
    case 'd':
      if (arg[1] != '!' || !ScanInts(arg + 2, "i:i:i!", v) || v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 ||
          v[2] < 0 || v[2] > 59) {
        return false;
      }
      for (tstTeleDaily& d : astDaily_) {
        if (d.lUsed == 0) {
          d = tstTeleDaily{1, v[2], v[1], v[0]};
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

bool CTelegram::ParseAlarmText(const char* arg) {
  free(pszAlarm_);
  pszAlarm_ = nullptr;
  if (arg[0] != '"') {
    printf("CheckAlString: no start sign\n");
    return false;
  }
  const char* end = strchr(arg + 1, '"');
  if (end == nullptr) {
    printf("CheckAlString: no end sign\n");
    return false;
  }
  pszAlarm_ = strndup(arg + 1, static_cast<size_t>(end - arg - 1));
  return pszAlarm_ != nullptr;
}
