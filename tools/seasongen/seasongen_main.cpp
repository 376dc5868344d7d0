// seasongen <out-dir>: writes the maker's season table <out-dir>/etc/krsn.tbl
// and an empty user table <out-dir>/etc/usersn.tbl from the system's
// time-zone database. Exit status 0, 1 when zones were refused (their slots
// stay empty), 2 on errors.
#include <cstdio>
#include <string>

#include "tools/seasongen/season_generator.h"
#include "tools/seasongen/season_table_writer.h"
#include "tools/seasongen/zone_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seasongen <out-dir>\n");
    return 2;
  }
  seasongen::SeasonTables tables;
  std::string error;
  if (!seasongen::BuildSeasonTables(seasongen::DEFAULT_ZONEINFO_DIR, seasongen::DefaultVerifyRange(), &tables,
                                    &error)) {
    std::fprintf(stderr, "seasongen: %s\n", error.c_str());
    return 2;
  }
  for (const std::string& refusal : tables.refused) std::fprintf(stderr, "seasongen: refused %s\n", refusal.c_str());
  if (seasongen::WriteSeasonFiles(argv[1], tables) != 0) return 2;
  std::printf("seasongen: tzdata %s, table version %04u, %zu seasons, %zu refused\n", tables.tzdata_version.c_str(),
              static_cast<unsigned>(tables.version), seasongen::MakerZoneCount() - tables.refused.size(),
              tables.refused.size());
  return tables.refused.empty() ? 0 : 1;
}
