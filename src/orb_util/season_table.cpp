// Loading of the season files and the queries on the loaded table.
#include "src/orb_util/season_table.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/io.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_offset.h"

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

// Reads the header and `count` records of an open file into the slots from
// `first` on. A record that cannot be read leaves its slot empty.
void ReadSeasonFile(FILE* file, uint8_t* header, unsigned first, unsigned count) {
  if (std::fread(header, 1, SEASON_HEADER_SIZE, file) < SEASON_HEADER_SIZE) return;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t record[SEASON_RECORD_SIZE] = {};
    if (std::fread(record, 1, sizeof(record), file) > 0) FillSeasonEntry(record, first + i);
  }
}

bool CopyEntry(unsigned nSeason, tstSeasonTableEntry* copy) {
  if (nSeason >= SEASON_COUNT) return false;
  std::lock_guard<std::mutex> lock(mtxSeasonTable);
  *copy = astSeasonTable[nSeason];
  return true;
}

}  // namespace

int InitSeason(const char* szMakerPath, const char* szUserPath) {
  ClearSeasonTable();

  FILE* maker = plat::Fopen(szMakerPath, "rb");
  if (maker == nullptr) return 0;
  ReadSeasonFile(maker, abyHeaderKARU, 0, SEASON_MAKER_COUNT);
  std::fclose(maker);

  FILE* user = plat::Fopen(szUserPath, "rb");
  if (user == nullptr) return 0;
  ReadSeasonFile(user, abyHeaderUser, SEASON_FIRST_USER, SEASON_USER_COUNT);
  std::fclose(user);
  return 1;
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
