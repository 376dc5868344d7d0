// The installation data of a device: the files that come with the firmware
// (season tables, factory configuration, ...), written into a device root
// by `orbsim init`.
#pragma once

#include <string>

namespace install {

// Writes every installation file into the device root; the configuration
// files are those of the ORB or the LYR variant. 0, or -1 with a message on
// stderr.
int InstallDeviceData(const std::string& root, bool orb_variant = true);

}  // namespace install
