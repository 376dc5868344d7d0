// The MAC address at the start of the daemon: the check of the address in
// the FRAM, a new address from a file "KARU_xx_xx_xx_xx_xx_xx.MAC" in
// "/var/log", and the directory of the SSH host key.
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "daemon/core/daemon_main.h"
#include "daemon/hw/hw_fram.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr const char* kMacFileDir = "/var/log";
constexpr size_t kMacNameMax = 100;
constexpr const char* kDropbearDir = "/etc/dropbear";

// The name in upper case, at most 100 characters.
std::string UpperName(const char* name) {
  std::string upper;
  for (size_t i = 0; name[i] != '\0' && i < kMacNameMax; ++i) {
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
  return upper;
}

void TakeMacFile(const char* name) {
  unsigned int value[6] = {};
  if (std::sscanf(UpperName(name).c_str(), "KARU_%x_%x_%x_%x_%x_%x.MAC", &value[0], &value[1],
                  &value[2], &value[3], &value[4], &value[5]) != 6) {
    PrintLogMsgF(LOG_TYPE_ERROR, "main: invalid MAC filename %s\n", name);
    return;
  }
  uint8_t mac[6];
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(value[i]);
  if (WriteMAC(mac) != 0) {
    std::printf("main:  WriteMAC failed\n");
    return;
  }
  const std::string path = std::string(kMacFileDir) + "/" + name;
  plat::Unlink(path.c_str());
}

}  // namespace

void CheckMACAddress() {
  uint8_t mac[6] = {};
  if (ReadMAC(mac) != 0) PrintLogMsg(LOG_TYPE_ERROR, "main: ReadMAC error");
  const uint8_t zero[6] = {};
  if (std::memcmp(mac, zero, sizeof mac) == 0)
    PrintLogMsg(LOG_TYPE_ERROR, "main: MAC not configured");
  if (std::memcmp(mac, KARU_MAC_PREFIX, sizeof KARU_MAC_PREFIX) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main: MAC not in KARU range");
  }
}

void ApplyMACFile() {
  DIR* dir = plat::Opendir(kMacFileDir);
  if (dir == nullptr) {
    std::printf("opendir: open: %s\n", std::strerror(errno));
    return;
  }
  // Only the first entry found is looked at; another stays for the next start.
  while (const dirent* entry = readdir(dir)) {
    if (UpperName(entry->d_name).find(".MAC") == std::string::npos) continue;
    const std::string name = entry->d_name;
    closedir(dir);
    TakeMacFile(name.c_str());
    return;
  }
  closedir(dir);
}

void CheckSSHKeyDir() {
  struct stat st;
  if (plat::Stat(kDropbearDir, &st) == 0) return;
  std::perror("main: dropbear stat 1");
  PrintLogMsg(LOG_TYPE_ERROR, "main: no dropbear dir");
  plat::System("mkdir /etc/dropbear");
  plat::System("/usr/sbin/dropbearkey -t rsa -s 1024 -f /etc/dropbear/dropbear_rsa_host_key");
}
