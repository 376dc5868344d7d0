// Writing the season table files.
#include "tools/seasongen/season_table_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace seasongen {
namespace {

// "wb" truncates an existing file. A short write and a failed close both give false, and either
// may leave a partial file.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int WriteSeasonFiles(const std::string& dir, const SeasonTables& tables) {
  const std::string etc = dir + "/etc";
  // Only the etc folder itself is made, so dir must exist already; a folder that is already there
  // is accepted.
  if (::mkdir(etc.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "seasongen: cannot create %s: %s\n", etc.c_str(), std::strerror(errno));
    return -1;
  }
  for (const auto& file : {std::make_pair(etc + "/krsn.tbl", &tables.maker),
                           std::make_pair(etc + "/usersn.tbl", &tables.user)}) {
    if (!WriteWhole(file.first, *file.second)) {
      std::fprintf(stderr, "seasongen: cannot write %s\n", file.first.c_str());
      return -1;
    }
  }
  return 0;
}

// The static mutex serializes callers and guards the one-time build. A failed build leaves built
// false, so the next call tries again, and refusals are printed only once, on the build that
// succeeds. Every call still writes both files under its own root.
int WriteSeasonTables(const std::string& root_dir) {
  // The database does not change while a process runs: build and check once.
  static std::mutex mutex;
  static bool built = false;
  static SeasonTables tables;
  std::lock_guard<std::mutex> lock(mutex);
  if (!built) {
    std::string error;
    if (!BuildSeasonTables(DEFAULT_ZONEINFO_DIR, DefaultVerifyRange(), &tables, &error)) {
      std::fprintf(stderr, "seasongen: %s\n", error.c_str());
      return -1;
    }
    for (const std::string& refusal : tables.refused) std::fprintf(stderr, "seasongen: refused %s\n", refusal.c_str());
    built = true;
  }
  return WriteSeasonFiles(root_dir, tables);
}

}  // namespace seasongen
