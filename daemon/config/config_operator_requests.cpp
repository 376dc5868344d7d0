// The single request fields the operator sets: manual master, NTP key file
// import and export, the key command for the key script, and the time set
// by hand.
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "daemon/config/config_handover.h"
#include "daemon/config/config_requests.h"
#include "daemon/core/daemon_state.h"
#include "platform/commands.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/date_parse.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/shell_quote.h"

namespace {

// Field lengths in the area; the local buffers add one byte for the terminator.
constexpr int32_t kKeygenCmdLen = 50;
constexpr int32_t kAutokeyPWLen = 16;
constexpr int32_t kManualUTCLen = 20;
constexpr const char* kKeyScript = "/orbapp/bin/ntp_auth.sh";

// Reads one byte of the configuration area; stays 0 if the read leaves the value unset.
uint8_t AreaByte(int32_t offset) {
  uint8_t value = 0;
  poConfigData->GetConfigByte(offset, &value);
  return value;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The key script command line with both texts as one quoted word each;
// false (logged) when a text holds a line break or control character.
bool KeyScriptCommand(const char* command, const char* password, std::string* line) {
  // Both texts must quote, or no command line is built and nothing runs.
  std::string quoted_command;
  std::string quoted_password;
  if (!ShellQuote(command, &quoted_command)) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Configure: refused key command with control char");
    return false;
  }
  if (!ShellQuote(password, &quoted_password)) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Configure: refused autokey password with control char");
    return false;
  }
  *line = std::string(kKeyScript) + " " + quoted_command + " " + quoted_password;
  return true;
}

}  // namespace

void ProcessManualMasterRequest() {
  // The request byte is cleared whatever it held; only the value 1 raises the manual-master
  // change.
  if (AreaByte(OFS_RED_MAN_MAS) == 1) RaiseConfigChanged(CFG_CHANGED_MANUAL_MASTER);
  poConfigData->SetConfigByte(OFS_RED_MAN_MAS, 0);
}

void ProcessKeyFileRequest() {
  const uint8_t command = AreaByte(OFS_NTP_KEY_FILE_CMD);
  if (command == 0) return;
  // Cleared before acting, so each request runs once; values other than 1 and 2 are dropped
  // without a log.
  poConfigData->SetConfigByte(OFS_NTP_KEY_FILE_CMD, 0);
  if (command == 1) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: NTP keyfile import");
    plat::System("mv /ram/ntp.keys /etc/ntp/ntp.keys");
    // Only an import changes the keys, so only it raises the NTP change.
    RaiseConfigChanged(CFG_CHANGED_NTP);
  } else if (command == 2) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: NTP keyfile export");
    plat::System("cp /etc/ntp/ntp.keys /ram/ntp.keys");
  }
}

void ProcessKeygenRequest() {
  char command[kKeygenCmdLen + 1];
  poConfigData->GetConfigString(OFS_NTP_KEYGEN_CMD, command, kKeygenCmdLen);
  // Clearing the first byte empties the command field, so the same command is not run again next
  // cycle.
  poConfigData->SetConfigByte(OFS_NTP_KEYGEN_CMD, 0);
  if (command[0] == '\0') return;
  PrintLogMsg(LOG_TYPE_INFO, "P_Configure: Keygen command");
  char password[kAutokeyPWLen + 1];
  poConfigData->GetConfigString(OFS_NTP_AUTOKEY_PW, password, kAutokeyPWLen);
  std::string line;
  if (!KeyScriptCommand(command, password, &line)) return;
  plat::System(line.c_str());
  // Only commands starting with gen_, update_ or import_ raise the NTP change; any other command
  // only runs the script.
  if (StartsWith(command, "gen_") || StartsWith(command, "update_") || StartsWith(command, "import_")) {
    RaiseConfigChanged(CFG_CHANGED_NTP);
  }
}

void ProcessManualTimeRequest() {
  const uint8_t request = AreaByte(OFS_MANTIME_CHANGED);
  // Request 1 carries a UTC text to parse, request 2 a difference in milliseconds; both are
  // cleared before use.
  if (request == 1) {
    poConfigData->SetConfigByte(OFS_MANTIME_CHANGED, 0);
    char text[kManualUTCLen + 1];
    poConfigData->GetConfigString(OFS_MANTIME_UTC, text, kManualUTCLen);
    timeval diff{0, 0};
    // An unparsable text is logged and dropped: the request is already cleared and no change is
    // raised.
    if (CalcTimeDiffManual(text, &diff) != 0) {
      PrintLogMsg(LOG_TYPE_ERROR, "P_Configure: invalid manual time");
      return;
    }
    // Stored before the bit is raised, so the time thread reads the whole new difference.
    stManualTimeDiff.Set(diff);
    RaiseConfigChanged(CFG_CHANGED_MANUAL_TIME);
  } else if (request == 2) {
    poConfigData->SetConfigByte(OFS_MANTIME_CHANGED, 0);
    int32_t millis = 0;
    poConfigData->GetConfigLong(OFS_MANTIME_DIFF, &millis);
    timeval diff{0, 0};
    // C++ division truncates toward zero: 2500 ms gives 2 s and 500000 µs, -1500 ms gives -1 s and
    // -500000 µs.
    diff.tv_sec = millis / 1000;
    diff.tv_usec = (millis % 1000) * 1000;
    stManualTimeDiff.Set(diff);
    RaiseConfigChanged(CFG_CHANGED_MANUAL_TIME);
  }
}
