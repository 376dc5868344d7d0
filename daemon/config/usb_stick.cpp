// The states of a plugged USB stick: offered, copying, done.
#include "daemon/config/usb_stick.h"

#include <sys/stat.h>

#include <cstdio>

#include "daemon/config/config_handover.h"
#include "daemon/config/config_requests.h"
#include "daemon/config/configuration.h"
#include "daemon/core/daemon_state.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr const char* kMountCommand = "mount -t auto /dev/sda1 /mnt";
constexpr const char* kUnmountCommand = "umount /mnt";
// Logs the stick off the bus; it stays until it is pulled.
constexpr const char* kRemoveCommand = "echo 1 > /sys/bus/usb/devices/1-1/remove";

bool StickPresent() {
  struct stat st;
  return plat::Stat(USB_STICK_DEVICE, &st) == 0;
}

// The operator confirmed the stick: network file or file copy.
void TakeStick(tstConfigureState& state) {
  plat::System(kMountCommand);
  FILE* file = plat::Fopen(USB_NETWORK_FILE, "r");
  if (file != nullptr) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: NW config from USB");
    byDisplayCmd = DISPLAY_CMD_NORMAL;
    SetNWConfigfromFile(file);
    std::fclose(file);
    plat::System(kUnmountCommand);
    plat::System(kRemoveCommand);
    state.byUSBState = USB_STICK_DONE;
    return;
  }
  PrintLogMsg(LOG_TYPE_INFO, "P_Configure: Read tel/prg from USB");
  RunBackupScript("cpy_files &");
  state.byUSBState = USB_STICK_COPYING;
  byDisplayCmd = DISPLAY_CMD_USB_COPY;
  state.nUSBTimer = USB_COPY_CHECKS;
}

void WaitForConfirmation(tstConfigureState& state) {
  --state.nUSBTimer;
  if (state.nUSBTimer <= 0) {
    byDisplayCmd = DISPLAY_CMD_NORMAL;
    plat::System(kRemoveCommand);
    state.byUSBState = USB_STICK_DONE;
  } else if (byButton == 1) {
    TakeStick(state);
  }
}

// The copied files are in place: the serial lines and the switching
// programs load them again.
void WaitForCopy(tstConfigureState& state) {
  --state.nUSBTimer;
  if (state.nUSBTimer > 0) return;
  PrintLogMsg(LOG_TYPE_INFO, "P_Configure: reload serial config");
  RaiseConfigChanged(CFG_CHANGED_SERIAL1 | CFG_CHANGED_SERIAL2);
  PrintLogMsg(LOG_TYPE_INFO, "P_Configure: reload switch config");
  RaiseConfigChanged(CFG_CHANGED_SWITCH);
  byDisplayCmd = DISPLAY_CMD_NORMAL;
  state.byUSBState = USB_STICK_DONE;
  plat::System(kRemoveCommand);
}

}  // namespace

void CheckUSBStick(tstConfigureState& state) {
  if (!StickPresent()) {
    if (state.byUSBState != USB_STICK_NONE) {
      byDisplayCmd = DISPLAY_CMD_NORMAL;
      state.byUSBState = USB_STICK_NONE;
    }
    return;
  }
  switch (state.byUSBState) {
    case USB_STICK_NONE:
      byDisplayCmd = DISPLAY_CMD_USB_CONNECTED;
      state.byUSBState = USB_STICK_OFFERED;
      state.nUSBTimer = USB_CONFIRM_CHECKS;
      break;
    case USB_STICK_OFFERED:
      WaitForConfirmation(state);
      break;
    case USB_STICK_COPYING:
      WaitForCopy(state);
      break;
    default:
      break;  // done: waiting for the stick to be pulled
  }
}
