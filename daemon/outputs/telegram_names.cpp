// The lists of a definition: the variable list ("TV") and the name lists
// ("WT", "MO", "SA", "AK", "ST", "AM", "SY") with the names %s selects.
#include <cstdio>
#include <cstring>

#include "daemon/outputs/telegram.h"

namespace {

// Length of the argument without trailing blanks.
size_t TrimmedLength(const char* arg) {
  size_t len = strlen(arg);
  while (len > 0 && (arg[len - 1] == ' ' || arg[len - 1] == '\t')) --len;
  return len;
}

// The code of a three-letter mnemonic of `len` bytes, -1 when unknown.
int32_t VarCode(const char* text, size_t len) {
  for (int32_t code = 0; code < TV_COUNT; ++code) {
    if (len == 3 && strncmp(text, TeleVarName(code), 3) == 0) return code;
  }
  return -1;
}

}  // namespace

// Mnemonics separated by ',' (a closing '!' and a ',' before it allowed);
// an argument shorter than 3 characters is an empty list.
bool CTelegram::ParseVarList(const char* arg) {
  lVarCount_ = 0;
  size_t len = TrimmedLength(arg);
  if (len > 0 && arg[len - 1] == '!') --len;
  if (len < 3) return true;
  if (arg[len - 1] == ',') --len;
  size_t start = 0;
  int count = 0;
  while (start <= len) {
    size_t end = start;
    while (end < len && arg[end] != ',') ++end;
    const int32_t code = VarCode(arg + start, end - start);
    if (code < 0) {
      printf("CheckVarList: unknown %.*s\n", static_cast<int>(end - start), arg + start);
      return false;
    }
    if (count == TELE_VAR_LIST_MAX) {
      printf("CheckVarList: more than %i variables\n", TELE_VAR_LIST_MAX);
      return false;
    }
    alVarList_[count++] = code;
    start = end + 1;
  }
  lVarCount_ = count;
  return true;
}

// The argument up to its closing '!', split at ','; exactly `count` names
// of at most 19 characters (a ',' right before the '!' allowed). A refused
// list is left empty.
bool CTelegram::ParseNameList(const char* arg, char (*names)[TELE_NAME_LEN], int count) {
  memset(names, 0, sizeof(*names) * static_cast<size_t>(count));
  size_t len = strlen(arg);
  if (len < 2 || arg[len - 1] != '!') return false;
  --len;
  if (arg[len - 1] == ',') --len;
  int n = 0;
  for (size_t start = 0; start <= len; ++n) {
    size_t end = start;
    while (end < len && arg[end] != ',') ++end;
    if (n == count || end - start >= TELE_NAME_LEN) {
      memset(names, 0, sizeof(*names) * static_cast<size_t>(count));
      return false;
    }
    memcpy(names[n], arg + start, end - start);
    start = end + 1;
  }
  if (n != count) memset(names, 0, sizeof(*names) * static_cast<size_t>(count));
  return n == count;
}

const char* CTelegram::NameOf(int32_t code, int32_t value) const {
  struct tstList {
    const char (*names)[TELE_NAME_LEN];
    int32_t lFirst;
    int32_t lCount;
  };
  tstList list{nullptr, 0, 0};
  switch (code) {
    case TV_WTG: list = {aszWeekday_, 0, 7}; break;
    case TV_MON: list = {aszMonth_, 1, 12}; break;
    case TV_SAI: list = {aszSeason_, 0, 3}; break;
    case TV_AKS: list = {aszAnnounce_, 0, 2}; break;
    case TV_SST: list = {aszSeasonState_, 0, 4}; break;
    case TV_AMF: list = {aszAmPm_, 0, 2}; break;
    case TV_SYA: list = {aszSyncAlarm_, 0, 2}; break;
    default: return nullptr;
  }
  const int32_t index = value - list.lFirst;
  return index >= 0 && index < list.lCount ? list.names[index] : "";
}
