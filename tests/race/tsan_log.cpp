/*
 * Builds the TSAN_OPTIONS string for an instrumented program and collects the report files those
 * options produce. ReadTsanLogs splits the prefix into a folder (or "." without a slash) and a
 * stem. It takes every entry whose name starts with the stem plus a dot and sorts the names, so
 * the output order does not depend on readdir. It joins their contents, each under a "---- name"
 * line. A folder that cannot be opened gives the same empty result as no files.
 */
#include "tests/race/tsan_log.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace race {

std::string TsanOptions(const std::string& log_prefix, const std::string& suppressions) {
  // exitcode: a program that reported ends with this status instead of its own.
  return "halt_on_error=0:exitcode=66:verbosity=1:log_path=" + log_prefix +
         ":suppressions=" + suppressions;
}

std::string ReadTsanLogs(const std::string& log_prefix) {
  const size_t slash = log_prefix.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : log_prefix.substr(0, slash);
  const std::string stem = log_prefix.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.compare(0, stem.size(), stem) == 0) names.push_back(name);
    }
    ::closedir(folder);
  }
  std::sort(names.begin(), names.end());
  std::string logs;
  for (const std::string& name : names) {
    std::ifstream in(dir + "/" + name);
    std::stringstream content;
    content << in.rdbuf();
    logs += "---- " + name + "\n" + content.str();
  }
  return logs;
}

}  // namespace race
