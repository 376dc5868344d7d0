// The season table of a process: seasons 0..79 from the maker's file
// "/etc/krsn.tbl", 80..99 from the user file "/etc/usersn.tbl". Loaded at
// start and again when a new table file has been installed; queries are not
// held up by a reload, so a query during a reload may find an empty slot.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/orb_util/season_types.h"

enum class SeasonLoadResult {
  kLoaded,        // both files opened
  kNoMakerTable,  // the maker's file cannot be opened: every slot empty, the user file not read
  kNoUserTable,   // the user file cannot be opened: slots 80..99 empty
};

// Loads both files into a cleared table. A file that is shorter or longer
// than a complete table, or holds a record that is not sound
// (CheckSeasonFile), is taken as far as it goes and logged as an ERROR
// naming the file.
SeasonLoadResult LoadSeasonTables(const char* szMakerPath, const char* szUserPath);

// LoadSeasonTables as 1 (both files opened) or 0.
int InitSeason(const char* szMakerPath, const char* szUserPath);

// The bytes of a season file that is to hold `count` records, at most one
// more than a complete file (enough to tell one that is too long). False
// when the file cannot be opened.
bool ReadSeasonFileBytes(const char* path, unsigned count, std::vector<uint8_t>* bytes);

// Stores a 62-byte file record as table entry `nEntry`.
void FillSeasonEntry(const uint8_t* record, unsigned nEntry);

// Offset in seconds in force at the instant tvUTC (seconds only) and the
// status bits SEASON_STATUS_SUMMER / SEASON_STATUS_ANNOUNCE; 0 for a season
// without summer time. -1 for a season number above 99 (offset untouched) or
// a slot without an offset (offset 0).
int GetSeasonOffset(unsigned nSeason, const timeval& tvUTC, int32_t& offset);

// The standard offset in seconds, summer time ignored; 0, or -1 for a season
// number above 99.
int GetSeasonOffsetWinterOnly(unsigned nSeason, const timeval& tvUTC, int32_t& offset);

// Copies the entry; -1 for a number of 100 or more or an empty slot.
int GetSeasonEntry(unsigned nSeason, tstSeasonEntry* pEntry);

// Copies the terminated name into szName (nSize bytes, at least
// SEASON_NAME_LEN + 1 to get every name whole); -1 for a number above 99 or
// an empty slot.
int GetSeasonName(unsigned nSeason, char* szName, size_t nSize = SEASON_NAME_LEN + 1);

// The 42-byte headers of the two files as last loaded; the table version is
// the 16-bit number at SEASON_HEADER_VERSION_POS (SeasonHeaderVersion).
const uint8_t* GetSeasonHeaderKARU();
const uint8_t* GetSeasonHeaderUser();
