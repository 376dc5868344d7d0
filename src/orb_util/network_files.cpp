// Writing the network files and restarting networking.
#include "src/orb_util/network_files.h"

#include <cstdio>
#include <string>

#include "platform/commands.h"
#include "platform/io.h"
#include "src/filehand/replace_file.h"
#include "src/orb_util/network_text.h"
#include "src/orb_util/network_values.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/procctrl.h"

namespace {

void Kick(std::atomic<int>* watchdog) {
  if (watchdog != nullptr) watchdog->store(0, std::memory_order_relaxed);
}

bool WriteText(FILE* stream, const void* context) {
  const std::string& text = *static_cast<const std::string*>(context);
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// Replaces the file as a whole (written beside it, then renamed), so that a
// reader or a power loss never meets half a file.
bool WriteFile(const char* path, const std::string& text) {
  return ReplaceFile(path, WriteText, &text);
}

// Sets the kernel's host name. A failure leaves the old name; the files are
// what counts at the next start.
void SetHostName(const char* name) {
  FILE* file = plat::Fopen(KERNEL_HOSTNAME_FILE, "w");
  if (file == nullptr) {
    std::perror("ResetNetwork sethostname");
    return;
  }
  std::fputs(name, file);
  std::fclose(file);
}

}  // namespace

int ResetNetwork(const tstNWConfig* config, const uint8_t* mac, std::atomic<int>* watchdog) {
  if (config == nullptr) return -1;
  const tstNWConfig checked = CheckedNWConfig(*config);

  plat::System("ifdown -af");
  Kick(watchdog);

  if (!WriteFile(NETWORK_CONFIG_FILE, MakeInterfacesText(checked, mac))) {
    std::perror("ResetNetwork fopen NETWORK_CONFIG_FILE");
    return -1;
  }
  SetHostName(checked.szHostname);
  if (!WriteFile(ETC_HOSTNAME_FILE, MakeHostnameText(checked))) {
    std::perror("ResetNetwork fopen ETC_HOSTNAME_FILE");
    PrintLogMsg(LOG_TYPE_ERROR, "ResetNetwork fopen ETC_HOSTNAME_FILE");
    return -1;
  }
  Kick(watchdog);

  StartDisconnectedAppl("/etc/init.d/networking restart");
  Kick(watchdog);

  const std::string add_address = MakeIPv6AddrCommand(checked);
  if (!add_address.empty()) {
    plat::System(add_address.c_str());
    Kick(watchdog);
  }

  if (checked.astIF[0].byDHCP_V4 == 0) {
    if (!WriteFile(RESOLV_CONF_FILE, MakeResolvConfText(checked))) {
      std::perror("ResetNetwork fopen /etc/resolv.conf");
      return -1;
    }
    Kick(watchdog);
  }

  plat::System("killall dhcp6c");
  Kick(watchdog);
  if (!WriteFile(DHCPV6_CONF_FILE, MakeDhcpv6ConfText(checked))) {
    std::perror("ResetNetwork fopen /etc/dhcpv6.conf");
    return -1;
  }
  const std::string dhcp6c = MakeDhcp6cCommand(checked);
  if (!dhcp6c.empty()) StartDisconnectedAppl(dhcp6c.c_str());
  Kick(watchdog);
  return 0;
}
