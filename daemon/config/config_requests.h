// The request processing of the configuration thread (one pass every
// 100 ms): system requests, the change flags of every configuration group,
// the NTP key and manual-time requests and new season tables, in this order.
#pragma once

#include "daemon/config/configure_thread.h"

// One whole pass.
void ProcessConfigRequests(tstConfigureState& state);

// The parts of a pass, in the order ProcessConfigRequests runs them.
void ProcessSystemRequests(tstConfigureState& state);  // update .. all changed
void ProcessEarlyGroups(tstConfigureState& state);     // TIME .. RED
void ProcessManualMasterRequest();                     // OFS_RED_MAN_MAS
void ProcessNTPGroup(tstConfigureState& state);
void ProcessKeyFileRequest();                          // OFS_NTP_KEY_FILE_CMD
void ProcessKeygenRequest();                           // OFS_NTP_KEYGEN_CMD
void ProcessManualTimeRequest();                       // OFS_MANTIME_CHANGED
void ProcessLateGroups(tstConfigureState& state);      // GEN, AL, MAIL, SNMP, NW, SERVICE
void InstallNewSeasonTables();                         // "/ram/krsn.tbl", "/ram/usersn.tbl"

// The backup script of the variant ("/orbapp/bin/orbbackup.sh" or
// "/orbapp/bin/lyrbackup.sh"), run with `arguments`.
const char* BackupScript();
void RunBackupScript(const char* arguments);
