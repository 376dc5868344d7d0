#include "install/install_data.h"

#include "install/component_files.h"
#include "tools/seasongen/season_table_writer.h"

namespace install {

int InstallDeviceData(const std::string& root) {
  if (seasongen::WriteSeasonTables(root) != 0) return -1;
  if (InstallComponentFiles(root) != 0) return -1;
  return 0;
}

}  // namespace install
