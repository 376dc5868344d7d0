// The server, peer and broadcast lines of the generated NTP configuration.
#include <cstdio>

#include "daemon/time/ntp_config.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/shell_quote.h"

namespace {

constexpr uint16_t kKeyNone = 0;
constexpr uint16_t kKeyAutokey = 0xFFFF;  // -1 in the settings
constexpr uint8_t kModeServer = 0;
constexpr uint8_t kModePeer = 1;
// Broadcast entries are numbered from 1, so the slave-clock entry's number is its array index plus
// one. PrepBcastEntry compares n against this.
constexpr int kSlaveClockEntry = NTP_SLAVE_CLOCK_ENTRY + 1;
constexpr size_t kFieldLen = 24;
constexpr size_t kSettingLen = 32;

// "autokey", "key %d" or empty.
void KeyField(uint16_t key, char (&field)[kFieldLen]) {
  field[0] = '\0';
  if (key == kKeyAutokey) {
    std::snprintf(field, sizeof field, "autokey");
  } else if (key != kKeyNone) {
    std::snprintf(field, sizeof field, "key %d", static_cast<int>(key));
  }
}

// "<name> %d" of a poll value, or empty for 0.
void PollField(const char* name, uint8_t poll, char (&field)[kFieldLen]) {
  // The field is cleared first, so an unused field prints as nothing between the spaces of the
  // line format.
  field[0] = '\0';
  if (poll != 0) std::snprintf(field, sizeof field, "%s %d", name, static_cast<int>(poll));
}

}  // namespace

bool NTPConfigTextUsable(const char* text, const char* setting) {
  if (!HasControlChar(text)) return true;
  PrintLogMsgF(LOG_TYPE_ERROR, "SetNTPConfig: %s refused (control character)", setting);
  return false;
}

void PrepServerEntry(const tstServerEntry& entry, char* line, size_t size, int n) {
  char setting[kSettingLen];
  std::snprintf(setting, sizeof setting, "TIMESOURCE%d Server", n);
  // The empty address is tested first, so only a non-empty address can log a refusal. Either way
  // the entry becomes a comment line carrying n.
  if (entry.szAddress[0] == '\0' || !NTPConfigTextUsable(entry.szAddress, setting)) {
    std::snprintf(line, size, "# SrcAddress Nr. %d is not defined \n", n);
    return;
  }
  if (entry.byMode != kModeServer && entry.byMode != kModePeer) {
    std::snprintf(line, size, "# SrcAddress Nr. %d wrong mode\n", n);
    return;
  }
  char minpoll[kFieldLen];
  char maxpoll[kFieldLen];
  char key[kFieldLen];
  PollField("minpoll", entry.byMinPoll, minpoll);
  PollField("maxpoll", entry.byMaxPoll, maxpoll);
  KeyField(entry.wKey, key);
  const bool server = entry.byMode == kModeServer;
  // byPrefer counts only when it is exactly 1. Empty fields leave runs of spaces: a server "ntp1"
  // with only minpoll 4 gives "server ntp1 minpoll 4   " and a newline.
  const char* prefer = entry.byPrefer != 1 ? "" : server ? "prefer true" : "prefer";
  std::snprintf(line, size, server ? "server %s %s %s %s %s\n" : "peer %s %s %s %s %s\n", entry.szAddress, minpoll,
                maxpoll, key, prefer);
}

void PrepBcastEntry(const tstBcastEntry& entry, char* line, size_t size, int n) {
  char setting[kSettingLen];
  // The slave-clock entry is logged under its own setting name, the others as BROADCAST<n>.
  if (n == kSlaveClockEntry) {
    std::snprintf(setting, sizeof setting, "TZSrv_MC_IP");
  } else {
    std::snprintf(setting, sizeof setting, "BROADCAST%d Server", n);
  }
  if (entry.szAddress[0] == '\0' || !NTPConfigTextUsable(entry.szAddress, setting)) {
    std::snprintf(line, size, "# BroadcastAddress Nr. %d is not defined \n", n);
    return;
  }
  char key[kFieldLen];
  KeyField(entry.wKey, key);
  // The single poll value sets both minpoll and maxpoll. For example, entry 2 with poll 6 and no
  // key gives "broadcast <address> minpoll 6 maxpoll 6 ttl 1 " and a newline.
  std::snprintf(line, size, "broadcast %s minpoll %i maxpoll %i ttl %i %s\n", entry.szAddress,
                static_cast<int>(entry.byPoll), static_cast<int>(entry.byPoll), n - 1, key);
}
