// The telegram object: construction, the empty definition and the small
// helpers shared by the parser, the builder and the decoder.
#include "daemon/outputs/telegram.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Both pointers are nulled before Clear runs, because Clear frees them first and free of a null
// pointer does nothing.
CTelegram::CTelegram() : pszFormat_(nullptr), pszAlarm_(nullptr) { Clear(); }

CTelegram::~CTelegram() {
  free(pszFormat_);
  free(pszAlarm_);
}

// Returns every field to the empty definition. The two heap strings are released and nulled, so a
// new load never keeps the old format. The arrays are zeroed, so every command and name text reads
// as empty. The send mode goes back to the default interval rules.
void CTelegram::Clear() {
  free(pszFormat_);
  free(pszAlarm_);
  pszFormat_ = nullptr;
  pszAlarm_ = nullptr;
  lFileType_ = TELE_FILE_NONE;
  byEOF_ = 0;
  memset(alVar_, 0, sizeof(alVar_));
  lVarCount_ = 0;
  memset(alVarList_, 0, sizeof(alVarList_));
  // A 1 means the 24-hour clock; CalculateTime adds 12 to a decoded hour only when this is 0 and
  // the AM/PM variable is 1.
  by24h_ = 1;
  memset(aszCmd_, 0, sizeof(aszCmd_));
  lSOSec_ = lSOMin_ = lSOHour_ = 0;
  lSecPeriod_ = lMinPeriod_ = lHourPeriod_ = 0;
  memset(astDaily_, 0, sizeof(astDaily_));
  lSyncMode_ = 0;
  bySyncChar_ = 0;
  lTeleCorr_ = lSyncCorr_ = lSupervision_ = lAliveTimeout_ = 0;
  lAlarmFormat_ = 2;
  lTimeLen_ = 0;
  memset(alTimePos_, 0, sizeof(alTimePos_));
  lTimeRange_ = 0;
  lCkStart_ = lCkEnd_ = 0;
  memset(aszSeason_, 0, sizeof(aszSeason_));
  memset(aszWeekday_, 0, sizeof(aszWeekday_));
  lDowMode_ = 0;
  memset(aszMonth_, 0, sizeof(aszMonth_));
  memset(aszAnnounce_, 0, sizeof(aszAnnounce_));
  memset(aszSeasonState_, 0, sizeof(aszSeasonState_));
  memset(aszAmPm_, 0, sizeof(aszAmPm_));
  memset(aszSyncAlarm_, 0, sizeof(aszSyncAlarm_));
  lQualParam_ = lQualMode_ = 0;
  lSendMode_ = TELE_SEND_DEFAULT;
}

const char* CTelegram::CommandText(int number) const {
  if (number < TELE_CMD_FIRST || number > TELE_CMD_LAST) return "";
  // Commands are stored from index 0, so number 5 reads aszCmd_[3]; a number never set reads as
  // empty because Clear zeroed the array.
  return aszCmd_[number - TELE_CMD_FIRST];
}

namespace {

// Ordered by eTeleVar code, since TeleVarName indexes this table with the code directly.
constexpr const char* kVarNames[TV_COUNT] = {"MSE", "HSE", "ZSE", "SEK", "MIN", "STD", "JAR", "MTG",
                                             "JTG", "DOW", "WTG", "KAW", "MON", "MNT", "SAI", "AKS",
                                             "SST", "AMF", "TMQ", "SYA", "CHS", "XCH", "X1C", "X2C"};

}  // namespace

const char* TeleVarName(int32_t code) { return code >= 0 && code < TV_COUNT ? kVarNames[code] : nullptr; }

// The checksums run from the "CK" start up to the "CK" end or the given
// length, whichever is smaller; an end of 0 or less means the length.
uint8_t CTelegram::CheckSum(const uint8_t* buf, size_t length) const {
  size_t end = length;
  if (lCkEnd_ > 0 && static_cast<size_t>(lCkEnd_) < end) end = static_cast<size_t>(lCkEnd_);
  uint32_t sum = 0;
  // The sum wraps to its low byte. With CK start 1, end 4 and length 10, bytes 1 to 3 are added,
  // so 0xF0 + 0x20 + 0x05 = 0x115 gives 0x15. A start at or past the end gives 0.
  for (size_t i = lCkStart_ > 0 ? static_cast<size_t>(lCkStart_) : 0; i < end; ++i) sum += buf[i];
  return static_cast<uint8_t>(sum);
}

uint8_t CTelegram::CheckSumXOR(const uint8_t* buf, size_t length) const {
  size_t end = length;
  if (lCkEnd_ > 0 && static_cast<size_t>(lCkEnd_) < end) end = static_cast<size_t>(lCkEnd_);
  uint8_t x = 0;
  for (size_t i = lCkStart_ > 0 ? static_cast<size_t>(lCkStart_) : 0; i < end; ++i) x ^= buf[i];
  return x;
}

int CTelegram::AsciiToHex(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int CTelegram::AsciiToDec(const char* text, int length, int32_t& value) {
  if (text == nullptr || length < 0) return -1;
  int64_t v = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    // Checking after every digit keeps the 64-bit value far from overflow. On failure `value` is
    // left untouched, and a length of 0 returns 0 with value 0.
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) return -1;
  }
  value = static_cast<int32_t>(v);
  return length;
}
