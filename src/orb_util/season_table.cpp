// Loading of the season files and the queries on the loaded table.
#include "src/orb_util/season_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/io.h"
#include "src/orb_util/season_check.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_offset.h"
#include "src/orblog/orb_log.h"

namespace {

// The table is read by every output thread and replaced by the configuration
// thread; the lock covers single slots only, never a whole reload. The
// headers are read by the thread that loads the table (version report).
std::mutex mtxSeasonTable;
tstSeasonTableEntry astSeasonTable[SEASON_COUNT];
uint8_t abyHeaderKARU[SEASON_HEADER_SIZE];
uint8_t abyHeaderUser[SEASON_HEADER_SIZE];

void ClearSeasonTable() {
  std::lock_guard<std::mutex> lock(mtxSeasonTable);
  std::memset(astSeasonTable, 0, sizeof(astSeasonTable));
  std::memset(abyHeaderKARU, 0, sizeof(abyHeaderKARU));
  std::memset(abyHeaderUser, 0, sizeof(abyHeaderUser));
}

// Takes the header and `count` records of a file's bytes into the slots from
// `first` on. Without a whole header nothing is taken; a record of which
// only a part is there is taken with the rest zero, the slots after it stay
// empty.
void TakeSeasonFile(const std::vector<uint8_t>& bytes, uint8_t* header, unsigned first, unsigned count) {
  if (bytes.empty()) return;
  std::memcpy(header, bytes.data(), std::min(bytes.size(), SEASON_HEADER_SIZE));
  if (bytes.size() < SEASON_HEADER_SIZE) return;
  for (unsigned i = 0; i < count; ++i) {
    const size_t pos = SEASON_HEADER_SIZE + static_cast<size_t>(i) * SEASON_RECORD_SIZE;
    if (pos >= bytes.size()) break;
    uint8_t record[SEASON_RECORD_SIZE] = {};
    std::memcpy(record, bytes.data() + pos, std::min(bytes.size() - pos, SEASON_RECORD_SIZE));
    FillSeasonEntry(record, first + i);
  }
}

// Loads one file into the slots from `first` on; false when it cannot be
// opened. A file that fails the checks of a complete table is still taken as
// far as it goes, and reported.
bool LoadSeasonFile(const char* path, uint8_t* header, unsigned first, unsigned count) {
  std::vector<uint8_t> bytes;
  if (!ReadSeasonFileBytes(path, count, &bytes)) return false;
  TakeSeasonFile(bytes, header, first, count);
  const tstSeasonFileCheck check = CheckSeasonFile(bytes.data(), bytes.size(), count);
  if (check.eFault != SeasonFileFault::kNone) {
    char fault[32];
    PrintLogMsgF(LOG_TYPE_ERROR, "InitSeason: %s %s", path, SeasonFileFaultText(check, fault, sizeof fault));
  }
  return true;
}

bool CopyEntry(unsigned nSeason, tstSeasonTableEntry* copy) {
  if (nSeason >= SEASON_COUNT) return false;
  std::lock_guard<std::mutex> lock(mtxSeasonTable);
  *copy = astSeasonTable[nSeason];
  return true;
}

}  // namespace

bool ReadSeasonFileBytes(const char* path, unsigned count, std::vector<uint8_t>* bytes) {
  FILE* file = plat::Fopen(path, "rb");
  if (file == nullptr) return false;
  // One byte more than a complete file tells a file that is too long.
  bytes->assign(SeasonFileSize(count) + 1, 0);
  bytes->resize(std::fread(bytes->data(), 1, bytes->size(), file));
  std::fclose(file);
  return true;
}

SeasonLoadResult LoadSeasonTables(const char* szMakerPath, const char* szUserPath) {
  ClearSeasonTable();
  if (!LoadSeasonFile(szMakerPath, abyHeaderKARU, 0, SEASON_MAKER_COUNT)) return SeasonLoadResult::kNoMakerTable;
  if (!LoadSeasonFile(szUserPath, abyHeaderUser, SEASON_FIRST_USER, SEASON_USER_COUNT)) {
    return SeasonLoadResult::kNoUserTable;
  }
  return SeasonLoadResult::kLoaded;
}

int InitSeason(const char* szMakerPath, const char* szUserPath) {
  return LoadSeasonTables(szMakerPath, szUserPath) == SeasonLoadResult::kLoaded ? 1 : 0;
}

void FillSeasonEntry(const uint8_t* record, unsigned nEntry) {
  if (nEntry >= SEASON_COUNT) return;
  tstSeasonTableEntry entry;
  DecodeSeasonRecord(record, &entry);
  std::lock_guard<std::mutex> lock(mtxSeasonTable);
  astSeasonTable[nEntry] = entry;
}

int GetSeasonOffset(unsigned nSeason, const timeval& tvUTC, int32_t& offset) {
  tstSeasonTableEntry entry;
  if (!CopyEntry(nSeason, &entry)) return -1;
  return CalcSeasonOffset(entry.stEntry, tvUTC.tv_sec, offset);
}

int GetSeasonOffsetWinterOnly(unsigned nSeason, const timeval& tvUTC, int32_t& offset) {
  (void)tvUTC;
  tstSeasonTableEntry entry;
  if (!CopyEntry(nSeason, &entry)) return -1;
  offset = static_cast<int32_t>(static_cast<int64_t>(entry.stEntry.lStdOffset) * 60);
  return 0;
}

int GetSeasonEntry(unsigned nSeason, tstSeasonEntry* pEntry) {
  tstSeasonTableEntry entry;
  if (!CopyEntry(nSeason, &entry) || entry.stEntry.byType == SEASON_TYPE_EMPTY) return -1;
  *pEntry = entry.stEntry;
  return 0;
}

int GetSeasonName(unsigned nSeason, char* szName, size_t nSize) {
  tstSeasonTableEntry entry;
  if (!CopyEntry(nSeason, &entry) || entry.stEntry.byType == SEASON_TYPE_EMPTY) return -1;
  if (nSize == 0) return 0;
  std::snprintf(szName, nSize, "%s", entry.szName);
  return 0;
}

const uint8_t* GetSeasonHeaderKARU() { return abyHeaderKARU; }
const uint8_t* GetSeasonHeaderUser() { return abyHeaderUser; }
