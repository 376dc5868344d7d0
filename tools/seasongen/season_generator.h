// The maker's and the user's season tables built from the time-zone database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/orb_util/season_types.h"
#include "tools/seasongen/season_verify.h"

namespace seasongen {

constexpr const char* DEFAULT_ZONEINFO_DIR = "/usr/share/zoneinfo";

// The season of one zone: its file's current rule as a table entry, checked
// hour by hour over `range` after a round trip through the file format.
// false with a reason when the zone cannot be read, its rule cannot be
// expressed, or the entry disagrees with the zone.
bool MakeSeason(const std::string& zone_file, const std::string& name, const VerifyRange& range,
                tstSeasonTableEntry* entry, std::string* reason);

struct SeasonTables {
  std::string tzdata_version;        // "2025b"
  uint16_t version = 0;              // table version of the maker's file
  std::vector<uint8_t> maker;        // contents of "/etc/krsn.tbl"
  std::vector<uint8_t> user;         // contents of "/etc/usersn.tbl"
  std::vector<std::string> refused;  // "<zone>: <reason>"; those slots stay empty
};

// Table version of a database version: two-digit year and letter,
// "2025b" -> 2502. 0 for text of another form.
uint16_t TableVersionOf(const std::string& tzdata_version);

// Builds both tables from a zoneinfo folder. false with a reason when the
// folder's database version cannot be read.
bool BuildSeasonTables(const std::string& zoneinfo_dir, const VerifyRange& range, SeasonTables* out,
                       std::string* error);

}  // namespace seasongen
