// The shell scripts the daemon runs and the firmware brings along: backup
// and restore of the configuration, the NTP key script and the software
// update scripts, for both variants.
//
// Every path in the scripts is written after "${ORB_ROOT}", which is unset
// on the device; the simulated board runs them with ORB_ROOT set to its
// root, so their effects stay inside it.
#pragma once

#include <string>

namespace install {

// Backup script: bkup_loc, bkup_usb, cpy_files, rest_bkup, rest_karu.
constexpr const char* ORB_BACKUP_SCRIPT = "/orbapp/bin/orbbackup.sh";
constexpr const char* LYR_BACKUP_SCRIPT = "/orbapp/bin/lyrbackup.sh";
// NTP key script: <command> <autokey password>.
constexpr const char* NTP_AUTH_SCRIPT = "/orbapp/bin/ntp_auth.sh";
// Software update: ftp or usb.
constexpr const char* ORB_UPDATE_SCRIPT = "/orbapp/bin/orbupdate.sh";
constexpr const char* LYR_UPDATE_SCRIPT = "/orbapp/bin/lyrupdate.sh";

// Where bkup_loc keeps the copy of the configuration file.
constexpr const char* BACKUP_DIR = "/var/local/orb/backup";
// Logs of the scripts.
constexpr const char* BACKUP_LOG = "/var/log/backup.log";
constexpr const char* NTP_AUTH_LOG = "/var/log/ntp_auth.log";
constexpr const char* UPDATE_LOG = "/var/log/update.log";

// Writes every script (mode 0755) into the device root. 0, or -1 with a
// message on stderr.
int InstallScripts(const std::string& root);

}  // namespace install
