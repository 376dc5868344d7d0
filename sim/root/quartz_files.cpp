/*
 * Walks the oscillator preset table up to its entry with a null name and writes the quartz text of
 * each preset marked as having a file into the root. The first failed write stops it.
 */
#include "sim/root/quartz_files.h"

#include <cstdio>

#include "sim/board/board.h"
#include "sim/clock/osc_presets.h"
#include "sim/root/file_util.h"

namespace sim {

bool InstallQuartzFiles(const Board& board) {
  for (const OscPreset* preset = OscPresets(); preset->name != nullptr; ++preset) {
    if (!preset->has_quartz_file) continue;
    char name[64];
    // %03u pads the type number to three digits, so type 7 gives coretype007.conf.
    std::snprintf(name, sizeof name, "/orbapp/bin/coretype%03u.conf",
                  static_cast<unsigned>(preset->model.type));
    if (!WriteWholeFile(board.HostPath(name), QuartzFileText(*preset))) return false;
  }
  return true;
}

}  // namespace sim
