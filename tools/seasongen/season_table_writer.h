// Installation of the season tables into a device root.
#pragma once

#include <string>

#include "tools/seasongen/season_generator.h"

namespace seasongen {

// Writes <dir>/etc/krsn.tbl and <dir>/etc/usersn.tbl (creating <dir>/etc).
// 0, or -1 with a message on stderr.
int WriteSeasonFiles(const std::string& dir, const SeasonTables& tables);

// Builds the tables from the system's time-zone database (once per process)
// and writes them into the device root `root_dir`. Zones the tables cannot
// hold are reported on stderr and leave their slots empty. 0, or -1 with a
// message on stderr.
int WriteSeasonTables(const std::string& root_dir);

}  // namespace seasongen
