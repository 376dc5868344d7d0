/*
 * Installs the shell scripts the daemon runs. A table pairs each device path with one of three
 * script templates and the variant's configuration file name. ScriptText replaces the template's
 * placeholders with the script's base name, that file name and the paths of scripts.h.
 * InstallScripts writes the result into the device root and makes it executable. The two backup
 * scripts share one template and differ in the script name and @CONF@; the two update scripts
 * differ only in the script name.
 */
#include "install/scripts.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "install/root_text_file.h"

namespace install {
namespace {

// @SCRIPT@, @CONF@ (file name of the configuration) and the paths of
// scripts.h are filled in per variant.
const char kBackupScript[] = R"SH(#!/bin/sh
# @SCRIPT@: backup and restore of the device's configuration.
#
#   bkup_loc   copy the configuration file into the backup folder
#   bkup_usb   copy the configuration file onto the USB stick
#   cpy_files  copy telegram (*.tel) and switching program (*.prg) files
#              from the USB stick into the device's file folder
#   rest_bkup  restore the configuration file from the backup folder
#   rest_karu  restore the factory configuration
#
# Every path is taken below ${ORB_ROOT}, which is empty on the device.

R="${ORB_ROOT}"
CONF="/etc/@CONF@"
FACTORY="/etc/@CONF@.default"
BACKUP_DIR="@BACKUP_DIR@"
BACKUP="@BACKUP_DIR@/@CONF@"
FILE_DIR="/var/local/orb"
STICK="/mnt"
LOG="@BACKUP_LOG@"

log() {
    echo "@SCRIPT@: $*" >> "$R$LOG"
}

# Copies a file (device paths) so that the target is replaced in one step.
copy_file() {
    cp -f "$R$1" "$R$2.new" && mv -f "$R$2.new" "$R$2"
}

# The device mounts the stick here unless it is mounted already; a
# simulated board mounts it around the script.
MOUNTED=0
mount_stick() {
    [ -e "$R/dev/sda1" ] || return 1
    [ -n "$R" ] && return 0
    grep -q " $STICK " /proc/mounts && return 0
    mount -t auto /dev/sda1 "$STICK" || return 1
    MOUNTED=1
}

release_stick() {
    if [ "$MOUNTED" = 1 ]; then
        sync
        umount "$STICK"
    fi
}

case "$1" in
bkup_loc)
    if ! { mkdir -p "$R$BACKUP_DIR" && copy_file "$CONF" "$BACKUP"; }; then
        log "backup failed"
        exit 1
    fi
    log "configuration saved to $BACKUP"
    ;;
bkup_usb)
    mount_stick || { log "no USB stick"; exit 1; }
    if copy_file "$CONF" "$STICK/@CONF@"; then
        log "configuration saved to the USB stick"
        rc=0
    else
        log "backup to the USB stick failed"
        rc=1
    fi
    release_stick
    exit $rc
    ;;
cpy_files)
    mount_stick || { log "no USB stick"; exit 1; }
    count=0
    for file in "$R$STICK"/*; do
        [ -f "$file" ] || continue
        case "$file" in
        *.[tT][eE][lL]|*.[pP][rR][gG])
            cp -f "$file" "$R$FILE_DIR/" && count=$((count + 1))
            ;;
        esac
    done
    log "$count files copied from the USB stick"
    release_stick
    ;;
rest_bkup)
    [ -f "$R$BACKUP" ] || { log "no backup to restore"; exit 1; }
    copy_file "$BACKUP" "$CONF" || { log "restore failed"; exit 1; }
    log "configuration restored from $BACKUP"
    ;;
rest_karu)
    [ -f "$R$FACTORY" ] || { log "no factory configuration"; exit 1; }
    copy_file "$FACTORY" "$CONF" || { log "restore failed"; exit 1; }
    log "factory configuration restored"
    ;;
*)
    echo "usage: @SCRIPT@ bkup_loc|bkup_usb|cpy_files|rest_bkup|rest_karu" >&2
    exit 2
    ;;
esac
exit 0
)SH";

// Only @NTP_AUTH_LOG@ is replaced in this template. The key file is built in ".new", set to mode
// 600 and then moved into place. update_* reuses the key numbers of lines that have a value, and
// falls back to keys 1 to 10 when there are none.
const char kNTPAuthScript[] = R"SH(#!/bin/sh
# ntp_auth.sh <command> <autokey password>: keys of the NTP daemon.
#
#   gen_*      a new key file with keys 1 to 10
#   update_*   new key values for the key numbers of the key file
#   import_*   takes "/ram/ntp.keys" as the key file
#
# Other commands are only logged. The password is never written anywhere
# by this script. Every path is taken below ${ORB_ROOT}, which is empty on
# the device ("/dev/urandom" is read as it is).

R="${ORB_ROOT}"
KEYDIR="/etc/ntp"
KEYS="/etc/ntp/ntp.keys"
LOG="@NTP_AUTH_LOG@"

log() {
    echo "ntp_auth.sh: $*" >> "$R$LOG"
}

# 20 hexadecimal digits: an MD5 key of the NTP key file.
key_value() {
    od -An -N10 -tx1 /dev/urandom | tr -d ' \n'
}

write_keys() {
    mkdir -p "$R$KEYDIR" || return 1
    {
        echo "# NTP symmetric keys, written by ntp_auth.sh"
        for number in "$@"; do
            echo "$number MD5 $(key_value)"
        done
    } > "$R$KEYS.new" && chmod 600 "$R$KEYS.new" && mv -f "$R$KEYS.new" "$R$KEYS"
}

key_numbers() {
    [ -f "$R$KEYS" ] || return 0
    while read -r number _ value; do
        case "$number" in
        ''|\#*) continue ;;
        esac
        [ -n "$value" ] && echo "$number"
    done < "$R$KEYS"
}

[ -n "$2" ] && log "autokey password given"
case "$1" in
gen_*)
    write_keys 1 2 3 4 5 6 7 8 9 10 || { log "$1: cannot write the key file"; exit 1; }
    log "$1: new key file"
    ;;
update_*)
    numbers=$(key_numbers)
    [ -n "$numbers" ] || numbers="1 2 3 4 5 6 7 8 9 10"
    # shellcheck disable=SC2086 # a list of key numbers, split on purpose
    write_keys $numbers || { log "$1: cannot write the key file"; exit 1; }
    log "$1: keys renewed"
    ;;
import_*)
    [ -f "$R/ram/ntp.keys" ] || { log "$1: no key file in /ram"; exit 1; }
    if ! { mkdir -p "$R$KEYDIR" && mv -f "$R/ram/ntp.keys" "$R$KEYS"; }; then
        log "$1: import failed"
        exit 1
    fi
    log "$1: key file imported"
    ;;
*)
    log "$1: unknown command"
    ;;
esac
exit 0
)SH";

// Only appends one log line per mode; any other argument prints the usage line and exits with 2.
const char kUpdateScript[] = R"SH(#!/bin/sh
# @SCRIPT@ ftp|usb: software update of the device.
#
# This firmware brings no update packages along: the script records what it
# would do in @UPDATE_LOG@ and ends successfully. Every path is taken below
# ${ORB_ROOT}, which is empty on the device.

R="${ORB_ROOT}"
LOG="@UPDATE_LOG@"

case "$1" in
ftp)
    echo "@SCRIPT@: would fetch the update package from the FTP server and install it" >> "$R$LOG"
    ;;
usb)
    echo "@SCRIPT@: would install the update package from the USB stick" >> "$R$LOG"
    ;;
*)
    echo "usage: @SCRIPT@ ftp|usb" >&2
    exit 2
    ;;
esac
exit 0
)SH";

// conf is empty for templates without @CONF@, where its replacement has nothing to match.
struct tstScript {
  const char* path;
  const char* text;
  const char* conf;  // configuration file of the variant
};

// Table order is write order; a failure leaves the later scripts unwritten.
const tstScript kScripts[] = {
    {ORB_BACKUP_SCRIPT, kBackupScript, "orb7710.conf"},
    {LYR_BACKUP_SCRIPT, kBackupScript, "lyr7710.conf"},
    {NTP_AUTH_SCRIPT, kNTPAuthScript, ""},
    {ORB_UPDATE_SCRIPT, kUpdateScript, ""},
    {LYR_UPDATE_SCRIPT, kUpdateScript, ""},
};

// The search resumes after the inserted text, so a replacement that contains `from` is not
// expanded again. For "a@SCRIPT@b" with "orbbackup.sh" the result is "aorbbackup.shb", and the
// next search starts 12 characters after the match.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t pos = text->find(from); pos != std::string::npos; pos = text->find(from, pos + to.size())) {
    text->replace(pos, from.size(), to);
  }
}

// @SCRIPT@ becomes the part after the last '/', so "/orbapp/bin/lyrbackup.sh" gives
// "lyrbackup.sh"; every path in kScripts contains a slash. The placeholders do not overlap, so
// "@BACKUP_DIR@/@CONF@" becomes "/var/local/orb/backup/orb7710.conf" in either order.
std::string ScriptText(const tstScript& script) {
  std::string text = script.text;
  ReplaceAll(&text, "@SCRIPT@", std::strrchr(script.path, '/') + 1);
  ReplaceAll(&text, "@CONF@", script.conf);
  ReplaceAll(&text, "@BACKUP_DIR@", BACKUP_DIR);
  ReplaceAll(&text, "@BACKUP_LOG@", BACKUP_LOG);
  ReplaceAll(&text, "@NTP_AUTH_LOG@", NTP_AUTH_LOG);
  ReplaceAll(&text, "@UPDATE_LOG@", UPDATE_LOG);
  return text;
}

}  // namespace

int InstallScripts(const std::string& root) {
  for (const tstScript& script : kScripts) {
    if (!WriteRootTextFile(root, script.path, ScriptText(script))) return -1;
    const std::string path = root + script.path;
    // The mode is set after every write, because each write replaces the file with one created by
    // fopen, which carries no execute bits.
    if (::chmod(path.c_str(), 0755) != 0) {
      std::fprintf(stderr, "install: cannot make %s executable\n", path.c_str());
      return -1;
    }
  }
  return 0;
}

}  // namespace install
