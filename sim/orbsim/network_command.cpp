// orbsim network: the network settings of a stopped device (NETWORK0 /
// NETWORK1 of its configuration file) and its "/etc/network/interfaces",
// written as the daemon's own network writer writes it; and orbsim sh: one
// command line run by the device's shell (the boot's "/etc/init.d/networking
// start").
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/config/configuration.h"
#include "daemon/core/feature_set.h"
#include "daemon/hw/hw_fram.h"
#include "sim/board/fram.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/root/file_util.h"
#include "sim/shell/sim_commands.h"
#include "src/orb_util/address_check.h"
#include "src/orb_util/network_files.h"
#include "src/orb_util/network_text.h"
#include "src/orb_util/network_values.h"

namespace orbsim {
namespace {

constexpr const char* kNetworkUsage =
    "usage: orbsim network eth0|eth1 static ADDRESS MASK [GATEWAY] | eth0|eth1 dhcp";

// The device's files through the platform layer: mapped into this root.
void UseRoot(const sim::Board& board) { ::setenv("ORB_ROOT", board.Root().c_str(), 1); }

// The variant whose configuration file the root has (ORB when both).
void ChooseVariant(const sim::Board& board) {
  const bool orb = sim::Exists(board.HostPath(ORB_CONFIG_FILE));
  lProdORBFeatureSet.store(PROD_FEATURE_BASE | (orb ? PROD_FEATURE_ORB : PROD_FEATURE_LYR),
                           std::memory_order_relaxed);
}

bool ValidIPv4(const std::string& text) {
  char copy[CFG_ADDRESS_LEN];
  std::snprintf(copy, sizeof copy, "%s", text.c_str());
  return text.size() < sizeof copy && CheckIPV4AdrType(copy) == 1;
}

// Stores the interface's settings into the configuration file.
bool StoreInterface(const char* section, bool dhcp, const Args& args) {
  CConfigEdit edit;
  if (edit.Ini() == nullptr) return false;
  StoreByteToFile(section, "DHCP", dhcp ? 1 : 0);
  if (!dhcp) {
    StoreTextToFile(section, "IPAddress_V4", args[2].c_str());
    StoreTextToFile(section, "Subnet_V4", args[3].c_str());
    StoreTextToFile(section, "Gateway_V4", args.size() > 4 ? args[4].c_str() : "0.0.0.0");
  }
  return edit.Commit() == CfgSave::Stored;
}

// "/etc/network/interfaces" from the stored settings, as the daemon writes it.
bool WriteInterfaces(const sim::Board& board) {
  tstNWConfig config;
  GetNWConfig(&config);
  const std::vector<uint8_t> fram = sim::ReadFram(board);
  uint8_t mac[6] = {0, 0, 0, 0, 0, 0};
  if (fram.size() >= kFramMAC + sizeof mac) std::memcpy(mac, fram.data() + kFramMAC, sizeof mac);
  return sim::WriteFileAtomic(board.HostPath(NETWORK_CONFIG_FILE),
                              MakeInterfacesText(CheckedNWConfig(config), mac));
}

}  // namespace

int Network(const sim::Board& board, const Args& args) {
  const bool is_interface = !args.empty() && (args[0] == "eth0" || args[0] == "eth1");
  const bool dhcp = args.size() == 2 && args[1] == "dhcp";
  const bool fixed = (args.size() == 4 || args.size() == 5) && args[1] == "static";
  if (!is_interface || (!dhcp && !fixed)) return UsageError(kNetworkUsage);
  for (size_t i = 2; fixed && i < args.size(); ++i) {
    if (!ValidIPv4(args[i])) return UsageError("not an IPv4 address: " + args[i]);
  }
  UseRoot(board);
  ChooseVariant(board);
  if (OpenConfigFile() != 0) {
    std::fprintf(stderr, "orbsim: network: cannot read the configuration file\n");
    return kFailed;
  }
  const char* section = args[0] == "eth0" ? "NETWORK0" : "NETWORK1";
  const bool done = StoreInterface(section, dhcp, args) && WriteInterfaces(board);
  CloseConfigFile();
  if (!done) {
    std::fprintf(stderr, "orbsim: network: cannot write the settings of %s\n", args[0].c_str());
    return kFailed;
  }
  return kOk;
}

int Shell(const sim::Board& board, const Args& args) {
  if (args.empty()) return UsageError("usage: orbsim sh COMMAND-LINE");
  std::string line;
  for (const std::string& word : args) line += (line.empty() ? "" : " ") + word;
  sim::SimCommands shell(board, nullptr);
  const int status = shell.Run(line.c_str());
  return (status >> 8) & 0xff;
}

}  // namespace orbsim
