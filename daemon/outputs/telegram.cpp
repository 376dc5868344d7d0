// The telegram object: construction, the empty definition and the small
// helpers shared by the parser, the builder and the decoder.
#include "daemon/outputs/telegram.h"

#include <cstdlib>
#include <cstring>

CTelegram::CTelegram() : pszFormat_(nullptr), pszAlarm_(nullptr) { Clear(); }

CTelegram::~CTelegram() {
  free(pszFormat_);
  free(pszAlarm_);
}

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
  return aszCmd_[number - TELE_CMD_FIRST];
}

// Interface stubs until the engine's files exist.
const char* TeleVarName(int32_t) { return nullptr; }
int CTelegram::ParseTeleFile(const char*) { return -1; }
int CTelegram::PrepTele(const timeval&, uint8_t, uint8_t*, size_t) { return -1; }
int CTelegram::PrepTeleStr(const char*, const timeval&, uint8_t, uint8_t*, size_t) { return -1; }
int CTelegram::CalcNextSendTime(const timeval&) { return 0; }
int CTelegram::CheckTele(timeval&, uint8_t&, const uint8_t*, size_t) { return -1; }
uint8_t CTelegram::CheckSum(const uint8_t*, size_t) const { return 0; }
uint8_t CTelegram::CheckSumXOR(const uint8_t*, size_t) const { return 0; }
int CTelegram::AsciiToHex(int) { return -1; }
int CTelegram::AsciiToDec(const char*, int, int32_t&) { return -1; }
