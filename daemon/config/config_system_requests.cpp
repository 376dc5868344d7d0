// The one-shot system requests of the OFS_SYSTEM_ slots: software update,
// backup, file copy from USB, restore from backup or factory settings,
// restart and republication of all groups.
#include <cstdio>

#include "daemon/config/config_handover.h"
#include "daemon/config/config_requests.h"
#include "daemon/config/configuration.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "platform/commands.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr const char* kORBBackupScript = "/orbapp/bin/orbbackup.sh";
constexpr const char* kLYRBackupScript = "/orbapp/bin/lyrbackup.sh";

uint8_t RequestByte(int32_t offset) {
  uint8_t value = 0;
  poConfigData->GetConfigByte(offset, &value);
  return value;
}

// Reads a request byte and clears it when it is set.
uint8_t TakeRequest(int32_t offset) {
  const uint8_t value = RequestByte(offset);
  if (value != 0) poConfigData->SetConfigByte(offset, 0);
  return value;
}

// Restores the configuration file with the backup script (waiting for it),
// loads it again and republishes every group; FillConfigData also clears
// the requests. A file that cannot be loaded leaves the configuration in
// use as it was (it is what the area shows again, and what the next save
// writes), so nothing changed is announced.
void RestoreConfiguration(const char* message, const char* arguments) {
  PrintLogMsg(LOG_TYPE_INFO, message);
  RunBackupScript(arguments);
  if (OpenConfigFile() == 0) {
    RaiseConfigChanged(CFG_CHANGED_RESTORE);
  } else {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Configure: Can't reopen config file");
  }
  FillConfigData();
}

}  // namespace

const char* BackupScript() { return IsORBVariant() ? kORBBackupScript : kLYRBackupScript; }

void RunBackupScript(const char* arguments) {
  char command[128];
  std::snprintf(command, sizeof command, "%s %s", BackupScript(), arguments);
  plat::System(command);
}

void ProcessSystemRequests(tstConfigureState& state) {
  const uint8_t update = RequestByte(OFS_SYSTEM_UPDATE);
  if (update != 0) {
    SetORBState(ORB_STATE_STOP_REQUEST);
    if (update == 1) RaiseConfigChanged(CFG_CHANGED_UPDATE_FTP);
    if (update == 2) RaiseConfigChanged(CFG_CHANGED_UPDATE_USB);
  }

  switch (TakeRequest(OFS_SYSTEM_BACKUP)) {
    case 1:
      PrintLogMsg(LOG_TYPE_INFO, "P_Configure: System backup");
      RunBackupScript("bkup_loc &");
      break;
    case 2:
      PrintLogMsg(LOG_TYPE_INFO, "P_Configure: System backup to USB");
      RunBackupScript("bkup_usb &");
      break;
    default:
      break;
  }

  if (TakeRequest(OFS_SYSTEM_CPY_FILES) == 1) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: Copy files");
    RunBackupScript("cpy_files &");
    state.byUSBState = USB_STICK_COPYING;
    state.nUSBTimer = USB_COPY_CHECKS;
    byDisplayCmd = DISPLAY_CMD_USB_COPY;
  }

  if (RequestByte(OFS_SYSTEM_RESTORE) != 0) {
    RestoreConfiguration("P_Configure: System restore from backup", "rest_bkup");
  }
  if (RequestByte(OFS_SYSTEM_DEFAULT) != 0) {
    RestoreConfiguration("P_Configure: System restore from default", "rest_karu");
  }

  if (TakeRequest(OFS_SYSTEM_RESTART) != 0) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: System restart");
    SetORBState(ORB_STATE_STOP_REQUEST);
  }

  if (TakeRequest(OFS_SYSTEM_ALL_CHANGED) != 0) FillConfigData();
}
