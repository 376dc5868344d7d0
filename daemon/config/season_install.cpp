// New season tables put into "/ram" (by the menu program's file transfer)
// are moved into place and loaded.
#include <sys/stat.h>

#include "daemon/config/config_requests.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/versions.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

namespace {

bool FileExists(const char* path) {
  struct stat st;
  return plat::Stat(path, &st) == 0;
}

}  // namespace

void InstallNewSeasonTables() {
  bool moved = false;
  if (FileExists("/ram/krsn.tbl")) {
    plat::System("mv /ram/krsn.tbl /etc/krsn.tbl");
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: New KARU season file");
    RaiseConfigChanged(CFG_CHANGED_MAKER_SEASONS);
    moved = true;
  }
  if (FileExists("/ram/usersn.tbl")) {
    plat::System("mv /ram/usersn.tbl /etc/usersn.tbl");
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: New user season file");
    moved = true;
  }
  if (!moved && !TestConfigChanged(CFG_CHANGED_MAKER_SEASONS)) return;
  ClearConfigChanged(CFG_CHANGED_MAKER_SEASONS);
  if (InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl") == 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main (menu): Can't open Seasontable");
  }
  FillVersionsData();
  RaiseConfigChanged(CFG_CHANGED_TZSERVER);
}
