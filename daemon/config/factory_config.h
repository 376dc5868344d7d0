// The factory configuration: every section and key of the configuration file
// with the values a new device for Central Europe is delivered with, and the
// copy kept on the device for restoring the factory settings.
//
// Factory values that differ from a file without keys: language 0 (the
// first language file of the device), local time, receiver time and every
// output in Central European time (season 30 of the maker's table,
// Europe/Berlin), a DCF77 receiver as time source, host name "orb7710"
// ("lyr7710"), a sender address for alarm mails, the sunrise functions set
// for the middle of Germany. All outputs, redundancy, SNMP, notifications
// and mail are off; both interfaces use DHCP.
#pragma once

#include <cstdint>

#include "src/filehand/list.h"

constexpr const char* ORB_FACTORY_CONFIG_COPY = "/etc/orb7710.conf.default";
constexpr const char* LYR_FACTORY_CONFIG_COPY = "/etc/lyr7710.conf.default";

// Season of Central European time (Europe/Berlin) in the maker's table.
constexpr uint8_t SEASON_CENTRAL_EUROPE = 30;

// A new ini holding the factory configuration; the caller disposes it.
ListStruct* NewFactoryConfig(bool orbVariant);

// Writes the variant's configuration file and its factory copy. `root` is a
// device root directory on this machine (a simulated device being laid
// out); without one the files are written on the running device. 0, or -1
// when a file cannot be written.
int WriteFactoryConfig(const char* root = nullptr, bool orbVariant = true);
