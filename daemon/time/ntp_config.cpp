// "/etc/ntp.conf": the generated part cut off and written anew.
#include "daemon/time/ntp_config.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "daemon/config/configuration.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orb_util/network_status.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr uint8_t kAccessNone = 0;
constexpr uint8_t kAccessLocalNetworks = 1;
constexpr mode_t kCreateMode = 0666;
constexpr mode_t kFileMode = 0644;
constexpr size_t kCommandLen = 128;
constexpr const char* kInterfaces[] = {"eth0", "eth1"};

// True when the command ran with exit status 0.
bool Run(const char* format, const char* from, const char* to) {
  char command[kCommandLen];
  std::snprintf(command, sizeof command, format, from, to);
  return plat::System(command) == 0;
}

// The whole file, at most `size` bytes of it; false when it cannot be read.
bool ReadAll(FILE* file, size_t size, std::string* text) {
  text->assign(size, '\0');
  const size_t got = size > 0 ? std::fread(&(*text)[0], 1, size, file) : 0;
  if (std::ferror(file) != 0) return false;
  text->resize(got);
  return true;
}

bool Rewrite(const char* path, const std::string& text) {
  FILE* file = plat::Fopen(path, "w");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// The file opened for appending, created when that fails.
FILE* OpenForAppend(const char* path) {
  FILE* file = plat::Fopen(path, "a");
  if (file != nullptr) return file;
  const int fd = plat::Open(path, O_WRONLY | O_CREAT | O_TRUNC, kCreateMode);
  if (fd >= 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetNTPConfig: ntp.conf reset");
    file = fdopen(fd, "w");
    if (file != nullptr) return file;
    plat::Close(fd);
  }
  std::printf("SetNTPConfig: ntp.conf missing: %s %i\n", std::strerror(errno), fd);
  PrintLogMsg(LOG_TYPE_ERROR, "SetNTPConfig: ntp.conf missing");
  return nullptr;
}

void WriteAuth(FILE* file, const tstNTPConfig& config) {
  std::fprintf(file, "keysdir %s\n", NTP_KEYS_DIR);
  std::fprintf(file, "keys %s\n", NTP_KEYS_FILE);
  if (config.szTrustedKeys[0] != '\0' && NTPConfigTextUsable(config.szTrustedKeys, "TrustedKeys")) {
    std::fprintf(file, "trustedkey %s\n", config.szTrustedKeys);
  }
  if (config.wControlKey != 0) std::fprintf(file, "controlkey %i\n", static_cast<int>(config.wControlKey));
  if (config.wRequestKey != 0) std::fprintf(file, "requestkey %i\n", static_cast<int>(config.wRequestKey));
  if (config.szAutoKeyPW[0] != '\0' && NTPConfigTextUsable(config.szAutoKeyPW, "AutoKeyPW")) {
    std::fprintf(file, "crypto pw %s\n", config.szAutoKeyPW);
  }
}

void WriteServers(FILE* file, const tstNTPConfig& config, int ownClock) {
  char line[NTP_CONF_LINE_LEN];
  if (ownClock != 0) std::fprintf(file, "server %s maxpoll 1 prefer\n", NTP_OWN_CLOCK);
  for (int i = 0; i < NTP_SERVER_COUNT; ++i) {
    tstServerEntry entry = config.astServer[i];
    // The own clock is the preferred reference.
    if (ownClock != 0) entry.byPrefer = 0;
    PrepServerEntry(entry, line, sizeof line, i + 1);
    std::fputs(line, file);
  }
  if (ownClock == 0) {
    std::fprintf(file, "server %s minpoll 6\n", NTP_LOCAL_CLOCK);
    std::fprintf(file, "fudge %s stratum 13\n", NTP_LOCAL_CLOCK);
  }
  for (int i = 0; i < NTP_BCAST_COUNT + 1; ++i) {
    PrepBcastEntry(config.astBcast[i], line, sizeof line, i + 1);
    std::fputs(line, file);
  }
}

void WriteRestrictions(FILE* file, uint8_t accessControl) {
  if (accessControl == kAccessNone) return;
  std::fputs("restrict default kod nomodify notrap noquery\n", file);
  std::fputs("restrict -6 default kod nomodify notrap noquery\n", file);
  std::fputs("restrict 127.0.0.1\n", file);
  std::fputs("restrict -6 ::1\n", file);
  if (accessControl != kAccessLocalNetworks) return;
  for (const char* name : kInterfaces) {
    tstNetworkData data{};
    if (GetNetworkData(name, &data) != 0) continue;
    std::fputs(NTPRestrictLinesIPv4(data.szIP, data.szMask).c_str(), file);
    std::fputs(NTPRestrictLineIPv6(data.aszIPv6[0], data.aszIPv6[1]).c_str(), file);
  }
}

}  // namespace

void RemoveOldConfiguration(const char* path) {
  struct stat st {};
  if (plat::Stat(path, &st) != 0) return;
  // Without a fresh copy a copy left from before must not come back.
  if (!Run("cp -f %s %s", path, NTP_TMP_CONF_FILE)) return;
  FILE* copy = plat::Fopen(NTP_TMP_CONF_FILE, "r+");
  if (copy == nullptr) return;
  std::string text;
  const bool read = ReadAll(copy, static_cast<size_t>(st.st_size), &text);
  std::fclose(copy);
  const size_t marker = read ? text.find(NTP_CONF_MARKER) : std::string::npos;
  if (marker == std::string::npos) return;
  text.resize(marker);
  if (Rewrite(NTP_TMP_CONF_FILE, text)) Run("mv -f %s %s", NTP_TMP_CONF_FILE, path);
}

int SetNTPConfigFrom(const tstNTPConfig& config, int ownClock) {
  RemoveOldConfiguration(NTP_CONF_FILE);
  FILE* file = OpenForAppend(NTP_CONF_FILE);
  if (file == nullptr) return -1;
  std::fputs(NTP_CONF_MARKER, file);
  std::fputs("#  *            ---------              *\n", file);
  std::fputs("#  *** PLEASE DO NOT EDIT THIS FILE! ***\n", file);
  WriteAuth(file, config);
  std::fprintf(file, "ttl %d %d %d \n", static_cast<int>(config.astBcast[0].byTTL),
               static_cast<int>(config.astBcast[1].byTTL),
               static_cast<int>(config.astBcast[NTP_SLAVE_CLOCK_ENTRY].byTTL));
  WriteServers(file, config, ownClock);
  WriteRestrictions(file, config.byAccessControl);
  // Whatever the process's umask.
  fchmod(fileno(file), kFileMode);
  std::fclose(file);
  return 0;
}

int SetNTPConfig(int ownClock) {
  tstNTPConfig config{};
  GetNTPParam(&config);
  return SetNTPConfigFrom(config, ownClock);
}

int StatFiles() { return 0; }
