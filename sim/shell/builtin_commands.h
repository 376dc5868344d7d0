// Registration of the built-in command emulations of the simulated board.
#pragma once

#include <string>

#include "sim/shell/command_registry.h"

namespace sim {

// Enters a built-in handler (only from the Register*Commands below).
void RegisterBuiltin(const std::string& name, CommandHandler handler);

void RegisterFileCommands();    // cp, mv, rm, mkdir, touch, chmod, ln, echo, cat, ...
void RegisterModuleCommands();  // insmod, rmmod, mknod
void RegisterSystemCommands();  // reboot, killall, dropbearkey, journal-only commands
void RegisterNetworkCommands(); // networking, ifup, ifdown, ip, route, sysctl, dhcp6c
void RegisterMountCommands();   // mount, umount (the USB stick on /mnt)
void RegisterScriptCommands();  // the device's backup, NTP key and update scripts

}  // namespace sim
