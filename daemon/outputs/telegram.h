// The telegram engine of the serial time lines: a telegram definition file
// ("/var/local/orb/<name>") turned into time telegrams, the schedule on which
// they are sent, the command texts that switch the send mode and the
// decoding of a received telegram. A plain class without threads; each
// serial line owns one instance.
//
// Bounds of outside input: a definition line holds at most TELE_LINE_MAX
// bytes (a longer line is a bad line, and so a format is bounded too), the
// variable list at most TELE_VAR_LIST_MAX entries; a telegram is built into
// a buffer of the caller's capacity and never past it (TELE_MAX_LEN is the
// capacity the serial line uses, its receive buffer's size), and received
// bytes are read only up to their given length. Every diagnostic is one
// line on standard output; none raises an alarm.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>

// Largest telegram the serial line builds (and receives).
constexpr size_t TELE_MAX_LEN = 1000;
// Longest definition line, terminator excluded.
constexpr size_t TELE_LINE_MAX = 1024;
constexpr int TELE_VAR_LIST_MAX = 100;
constexpr int TELE_CMD_FIRST = 2;
constexpr int TELE_CMD_LAST = 10;
constexpr int TELE_CMD_COUNT = TELE_CMD_LAST - TELE_CMD_FIRST + 1;
constexpr size_t TELE_CMD_LEN = 21;   // 20 bytes + terminating zero
constexpr size_t TELE_NAME_LEN = 20;  // 19 characters + terminating zero
constexpr int TELE_DAILY_COUNT = 6;

// File types.
constexpr int32_t TELE_FILE_NONE = 0;
constexpr int32_t TELE_FILE_TEL = 1;
constexpr int32_t TELE_FILE_CTC = 2;
constexpr int32_t TELE_FILE_MTS = 3;

// Send modes: 0 after loading (interval rules and daily times), then the
// number of the last command text received.
constexpr int32_t TELE_SEND_DEFAULT = 0;
constexpr int32_t TELE_SEND_STOP = 2;
constexpr int32_t TELE_SEND_ONCE_NOW = 3;
constexpr int32_t TELE_SEND_ONCE_SECOND = 4;
constexpr int32_t TELE_SEND_EVERY_SECOND = 5;
constexpr int32_t TELE_SEND_EVERY_MINUTE = 6;
constexpr int32_t TELE_SEND_EVERY_HOUR = 7;
constexpr int32_t TELE_SEND_DAILY = 8;
constexpr int32_t TELE_SEND_NEVER = 9;
constexpr int32_t TELE_SEND_INTERVAL = 10;

// Season flags meaning "the line's offset from UTC is zero".
constexpr uint8_t TELE_SEASON_UTC = 255;

// Results of CheckTele besides a quality value.
constexpr int TELE_CHECK_COMMAND = -2;
constexpr int TELE_CHECK_MISMATCH = -1;

// The time variables, by the code the variable list stores.
enum eTeleVar : int32_t {
  TV_MSE = 0,  // milliseconds 0-999
  TV_HSE,      // hundredths 0-99
  TV_ZSE,      // tenths 0-9
  TV_SEK,      // second
  TV_MIN,      // minute
  TV_STD,      // hour (modulo 12 with the 12-hour clock)
  TV_JAR,      // year, four digits
  TV_MTG,      // day of month
  TV_JTG,      // day of year, 0 = 1 January
  TV_DOW,      // day of week per "DW"
  TV_WTG,      // weekday 0-6, 0 = Sunday
  TV_KAW,      // calendar week
  TV_MON,      // month 1-12 (names)
  TV_MNT,      // month 1-12
  TV_SAI,      // season 0 standard, 1 summer, 2 none
  TV_AKS,      // season change announced
  TV_SST,      // season state 0-3
  TV_AMF,      // 0 before noon, 1 from noon
  TV_TMQ,      // time quality
  TV_SYA,      // synchronisation alarm
  TV_CHS,      // additive checksum
  TV_XCH,      // XOR checksum
  TV_X1C,      // XOR checksum, low nibble as a hex character
  TV_X2C,      // the character '0'
  TV_COUNT
};

// The mnemonic of a variable code, null outside 0..TV_COUNT-1.
const char* TeleVarName(int32_t code);

struct tstTeleDaily {
  int32_t lUsed;
  int32_t lSec;
  int32_t lMin;
  int32_t lHour;
};

class CTelegram {
 public:
  CTelegram();
  ~CTelegram();
  CTelegram(const CTelegram&) = delete;
  CTelegram& operator=(const CTelegram&) = delete;

  // Loads a definition file (device path): 0 when it loaded, -1 when it
  // cannot be opened or lacks a type line or "EE", else the 1-based number
  // of the first bad line. Every load starts from the empty definition.
  int ParseTeleFile(const char* path);

  // Builds the telegram for `tv` (local time already added; the
  // microseconds are used as given) and the season flags (GetSeasonOffset's
  // status bits, or TELE_SEASON_UTC) into out[0..capacity): its length, or
  // -1 on a format error, no format, or a telegram that would not fit.
  int PrepTele(const timeval& tv, uint8_t season_flags, uint8_t* out, size_t capacity);
  // The same for any format text (opening double quote first, terminated
  // by a zero byte).
  int PrepTeleStr(const char* format, const timeval& tv, uint8_t season_flags, uint8_t* out,
                  size_t capacity);

  // 1 when a telegram is due at `when` (now + 1 s + the line's offset),
  // else 0; the once-modes fall back to stop when they fire.
  int CalcNextSendTime(const timeval& when);

  // The telegram correction in milliseconds.
  int32_t GetTeleCorr() const { return lTeleCorr_; }

  // Examines `length` received bytes: TELE_CHECK_COMMAND when they begin
  // with a command text (the send mode changes), TELE_CHECK_MISMATCH when
  // they do not match the format, else the decoded quality (-1 when the
  // format carries none, which reads like a mismatch); then `tv` holds the
  // decoded time and `season_state` the decoded season state (0-3, 255 no
  // season). Both stay as given when the bytes do not match.
  int CheckTele(timeval& tv, uint8_t& season_state, const uint8_t* data, size_t length);

  // Additive / XOR checksum of buf[0..length) over the "CK" range.
  uint8_t CheckSum(const uint8_t* buf, size_t length) const;
  uint8_t CheckSumXOR(const uint8_t* buf, size_t length) const;

  // Value of one hexadecimal digit (either case), else -1.
  static int AsciiToHex(int c);
  // Decimal value of `length` digits of text: `length`, or -1 at the first
  // non-digit or a value that would not fit in 32 bits.
  static int AsciiToDec(const char* text, int length, int32_t& value);

  int32_t SendMode() const { return lSendMode_; }
  int32_t FileType() const { return lFileType_; }
  // The command text of number 2-10, "" when undefined or out of range.
  const char* CommandText(int number) const;

 private:
  // The telegram being built: bytes so far, the next variable list entry.
  struct tstBuild {
    uint8_t* pOut;
    size_t nCap;
    size_t nPos;
    int nNextVar;
  };
  // The received bytes being decoded.
  struct tstRead {
    const uint8_t* pData;
    size_t nLen;
    size_t nPos;
    int nNextVar;
  };

  void Clear();

  // Definition file lines (telegram_parse.cpp): 0 good, else bad.
  int ParseLine(const char* line, int number);
  bool ApplyKeyword(int keyword, const char* arg);
  bool ParseFormat(const char* arg);
  bool ParseCommandText(const char* arg);
  bool ParseInterval(const char* arg);
  bool ParseAlarmText(const char* arg);
  // Load-time check of a format text (opening quote first): its length
  // up to and with the closing quote, 0 when it is malformed.
  static size_t CheckTeleString(const char* format);

  // Variable and name lists (telegram_names.cpp).
  bool ParseVarList(const char* arg);
  static bool ParseNameList(const char* arg, char (*names)[TELE_NAME_LEN], int count);
  // The name a variable's value selects for %s / %b: null when the code
  // has no names, "" when the value selects none.
  const char* NameOf(int32_t code, int32_t value) const;

  // Time variables (telegram_vars.cpp): false when the time cannot be
  // broken down.
  bool CalculateVariables(const timeval& tv, uint8_t season_flags);

  // Telegram building (telegram_format.cpp): false when the telegram would
  // not fit.
  bool Put(tstBuild& b, const uint8_t* bytes, size_t n) const;
  bool PutHex(tstBuild& b, uint32_t value, int digits) const;
  // The value a variable has at position `pos` of a telegram: a checksum
  // variable's from bytes[0..pos), any other the computed one.
  int32_t ValueAt(const uint8_t* bytes, size_t pos, int32_t code) const;
  bool EncodeDec(tstBuild& b, int32_t code, int digits) const;
  bool EncodeHex(tstBuild& b, int32_t code) const;
  bool EncodeChar(tstBuild& b, int32_t code) const;
  bool EncodeName(tstBuild& b, int32_t code, bool hex) const;

  // Decoding (telegram_decode.cpp, telegram_check.cpp).
  int MatchCommand(const uint8_t* data, size_t length);
  bool DecodeTele(const uint8_t* data, size_t length);
  bool DecodeDec(tstRead& r, int32_t code, int digits);
  bool DecodeHex(tstRead& r, int32_t code);
  bool DecodeChar(tstRead& r, int32_t code);
  bool DecodeName(tstRead& r, int32_t code, bool hex);
  bool CalculateTime(timeval& tv, uint8_t& season_state) const;

  int32_t lFileType_;
  uint8_t byEOF_;
  char* pszFormat_;
  int32_t alVar_[TV_COUNT];
  int32_t lVarCount_;
  int32_t alVarList_[TELE_VAR_LIST_MAX];
  uint8_t by24h_;
  char aszCmd_[TELE_CMD_COUNT][TELE_CMD_LEN];
  int32_t lSOSec_;
  int32_t lSOMin_;
  int32_t lSOHour_;
  int32_t lSecPeriod_;
  int32_t lMinPeriod_;
  int32_t lHourPeriod_;
  tstTeleDaily astDaily_[TELE_DAILY_COUNT];
  int32_t lSyncMode_;
  uint8_t bySyncChar_;
  int32_t lTeleCorr_;
  int32_t lSyncCorr_;
  int32_t lSupervision_;
  int32_t lAliveTimeout_;
  char* pszAlarm_;
  int32_t lAlarmFormat_;
  int32_t lTimeLen_;
  int32_t alTimePos_[3];
  int32_t lTimeRange_;
  int32_t lCkStart_;
  int32_t lCkEnd_;
  char aszSeason_[3][TELE_NAME_LEN];
  char aszWeekday_[7][TELE_NAME_LEN];
  int32_t lDowMode_;
  char aszMonth_[12][TELE_NAME_LEN];
  char aszAnnounce_[2][TELE_NAME_LEN];
  char aszSeasonState_[4][TELE_NAME_LEN];
  char aszAmPm_[2][TELE_NAME_LEN];
  char aszSyncAlarm_[2][TELE_NAME_LEN];
  int32_t lQualParam_;
  int32_t lQualMode_;
  int32_t lSendMode_;
};
