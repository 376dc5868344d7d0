// The firmware's component files that carry version records: the kernel
// partition, the two kernel modules, busybox and the NTP daemon; with them
// the root file system's build file and the SNMP master agent's version
// file. Each record names the component's version, release date and
// software number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/krversion_record.h"

namespace install {

enum class ComponentKind {
  kKernelPartition,  // raw flash partition, the record inside the kernel
  kModule,           // ELF relocatable object with ".krversion"
  kProgram,          // ELF executable with ".krversion"
};

struct ComponentVersion {
  const char* path;  // device path
  ComponentKind kind;
  uint16_t index;  // version index (two digits of the firmware version)
  const char* version;
  const char* date;  // day.month.year
  const char* swnbr;
  const char* name;
  const char* description;
  const char* build_date;  // "Sep 14 2025"
  const char* build_time;  // "10:21:07"
};

extern const ComponentVersion kComponentVersions[];
extern const size_t kComponentVersionCount;

// "/boot/build.ver": the root file system's name, its build number (the
// build date yymmdd, characters 7..12) and version.
constexpr const char* ROOTFS_BUILD_FILE = "/boot/build.ver";
constexpr const char* ROOTFS_BUILD_TEXT =
    "ORBFS 260112 V1.04.0 rootfs ORB 7710 12.01.2026 11:02:33\n";
// "/ram/snmpd.ver": the SNMP master agent's version, first word.
constexpr const char* SNMPD_VERSION_FILE = "/ram/snmpd.ver";
constexpr const char* SNMPD_VERSION_TEXT = "5.9.3\n";

// The record of a component: magic, index, texts, the board's type code.
tstKRVersion MakeVersionRecord(const ComponentVersion& component);
// The file of a component, its record inside.
std::vector<uint8_t> MakeComponentFile(const ComponentVersion& component);

// Writes every file above into the device root. 0, or -1 with a message on
// stderr.
int InstallComponentFiles(const std::string& root);

}  // namespace install
