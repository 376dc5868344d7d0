/*
 * Writes the installation files into a device root in a fixed order and stops at the first writer
 * that fails. Every writer except the factory configuration prints its own error, so only that
 * message is printed here.
 */
#include "install/install_data.h"

#include <cstdio>

#include "daemon/config/factory_config.h"
#include "install/accounts.h"
#include "install/component_files.h"
#include "install/scripts.h"
#include "install/language_files.h"
#include "install/proc_sys.h"
#include "tools/seasongen/season_table_writer.h"

namespace install {

int InstallDeviceData(const std::string& root, bool orb_variant) {
  if (seasongen::WriteSeasonTables(root) != 0) return -1;
  if (InstallComponentFiles(root) != 0) return -1;
  if (InstallScripts(root) != 0) return -1;
  if (InstallAccounts(root) != 0) return -1;
  if (InstallLanguageFiles(root) != 0 || InstallProcSysFiles(root) != 0) return -1;
  if (WriteFactoryConfig(root.c_str(), orb_variant) != 0) {
    std::fprintf(stderr, "%s: cannot write the factory configuration\n", root.c_str());
    return -1;
  }
  return 0;
}

}  // namespace install
