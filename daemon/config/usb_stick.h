// The USB stick check of the configuration thread (every 5 cycles). A
// plugged stick is the block device "/dev/sda1". The display offers it to
// the operator; once the front button confirms, the stick is mounted on
// "/mnt": a network file "/mnt/ORB7710NW.conf" on it sets the addresses of
// both interfaces, otherwise the telegram and switching program files are
// copied from it and the serial lines and switching programs reload them.
#pragma once

#include "daemon/config/configure_thread.h"

constexpr const char* USB_STICK_DEVICE = "/dev/sda1";
constexpr const char* USB_NETWORK_FILE = "/mnt/ORB7710NW.conf";

void CheckUSBStick(tstConfigureState& state);
