// The network commands of the simulated device: "/etc/init.d/networking",
// "ifup", "ifdown", "ip", "route", "sysctl" and "dhcp6c".
//
// In the device's own network namespace (InDeviceNetwork) they apply the
// root's "/etc/network/interfaces" to the namespace's real interfaces with
// the host's "ip" and write the namespace's own "/proc/sys/net" switches.
// Anywhere else they stay in the journal only, as every command does. DHCP
// is not simulated: an interface configured for it is brought up without an
// IPv4 address, and the board's event log says so.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "sim/board/device_network.h"
#include "sim/root/file_util.h"
#include "sim/shell/builtin_commands.h"
#include "sim/shell/interfaces_file.h"
#include "sim/shell/real_program.h"
#include "sim/shell/sim_commands.h"

namespace sim {
namespace {

constexpr const char* kIp = "/sbin/ip";
// Read through HostPathOf, so this is the file inside the board's root, not the host's.
constexpr const char* kInterfacesFile = "/etc/network/interfaces";

int Ip(const CommandContext& context, const std::vector<std::string>& args) {
  // Prepends the host's ip binary to the arguments; the result is ip's exit code, or 127 when it
  // cannot run.
  std::vector<std::string> argv = {kIp};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunRealProgram(context, argv);
}

bool IsZeroAddress(const std::string& address) {
  return address.empty() || address == "0.0.0.0" || address.compare(0, 15, "0:0:0:0:0:0:0:0") == 0 ||
         address.compare(0, 4, "0::0") == 0 || address == "::";
}

// The "up" lines run through the device's shell, so that they are journaled
// and reach "route" and "sysctl" below.
void RunUpCommands(const CommandContext& context, const InterfaceStanza& stanza) {
  // A fresh shell on the same board and clock runs for each stanza.
  SimCommands shell(context.board, context.clock);
  for (const std::string& line : stanza.up) shell.Run(line.c_str());
}

std::string Option(const InterfaceStanza& stanza, const char* key) {
  auto found = stanza.options.find(key);
  // A missing option gives "", which IsZeroAddress takes as no address and PrefixOfMask rejects
  // with -1.
  return found == stanza.options.end() ? "" : found->second;
}

void BringUpInet(const CommandContext& context, const InterfaceStanza& stanza) {
  const std::string& name = stanza.name;
  const std::string hw = Option(stanza, "hwaddress");
  // Only the "hwaddress ether MAC" form is applied; other hardware address forms are ignored.
  if (hw.compare(0, 6, "ether ") == 0) Ip(context, {"link", "set", "dev", name, "address", hw.substr(6)});
  Ip(context, {"link", "set", "dev", name, "up"});
  // The old IPv4 addresses are flushed before a new one is added, so running ifup again replaces
  // the address instead of adding a second one. The exit codes of these ip calls are not checked.
  Ip(context, {"-4", "addr", "flush", "dev", name});
  if (stanza.method == "dhcp") {
    // The link stays up with no IPv4 address, and BringUp still runs the stanza's "up" lines.
    context.board.Event("dhcp not simulated: " + name + " has no IPv4 address");
    return;
  }
  // Any method other than "static" or "dhcp" ends with the link up and no address.
  if (stanza.method != "static") return;
  const std::string address = Option(stanza, "address");
  const int prefix = PrefixOfMask(Option(stanza, "netmask"));
  // A decimal "64" passes PrefixOfMask but is refused here by the check against 32.
  if (IsZeroAddress(address) || prefix < 0 || prefix > 32) {
    context.Err("ifup: " + name + ": no usable address\n");
    return;
  }
  std::vector<std::string> add = {"addr", "add", address + "/" + std::to_string(prefix)};
  const std::string broadcast = Option(stanza, "broadcast");
  if (!broadcast.empty()) add.insert(add.end(), {"broadcast", broadcast});
  add.insert(add.end(), {"dev", name});
  Ip(context, add);
  const std::string gateway = Option(stanza, "gateway");
  // "replace" rather than "add", so a default route left by an earlier ifup does not make this
  // fail.
  if (!IsZeroAddress(gateway)) Ip(context, {"route", "replace", "default", "via", gateway, "dev", name});
}

void BringUpInet6(const CommandContext& context, const InterfaceStanza& stanza) {
  const std::string& name = stanza.name;
  Ip(context, {"link", "set", "dev", name, "up"});
  if (stanza.method != "static") return;
  // Only global-scope addresses are flushed, so the link-local address survives. Unlike IPv4, the
  // flush happens only for static stanzas.
  Ip(context, {"-6", "addr", "flush", "dev", name, "scope", "global"});
  const std::string address = Option(stanza, "address");
  const int prefix = PrefixOfMask(Option(stanza, "netmask"));
  // A bad IPv6 address or mask is skipped silently, unlike IPv4, and any prefix up to 128 is used.
  if (IsZeroAddress(address) || prefix < 0) return;
  Ip(context, {"-6", "addr", "add", address + "/" + std::to_string(prefix), "dev", name});
  const std::string gateway = Option(stanza, "gateway");
  if (!IsZeroAddress(gateway)) Ip(context, {"-6", "route", "replace", "default", "via", gateway, "dev", name});
}

void BringUp(const CommandContext& context, const InterfacesFile& file, const std::string& name) {
  // Every stanza with this name is applied in file order, so an interface with both an inet and an
  // inet6 stanza gets both.
  for (const InterfaceStanza& stanza : file.stanzas) {
    if (stanza.name != name) continue;
    // "loopback" is checked before the family, so its stanza only brings the link up.
    if (stanza.method == "loopback") {
      Ip(context, {"link", "set", "dev", name, "up"});
    } else if (stanza.family == "inet") {
      BringUpInet(context, stanza);
    } else if (stanza.family == "inet6") {
      BringUpInet6(context, stanza);
    }
    // The "up" lines run after each matching stanza, whatever its method, even after an address
    // error was reported.
    RunUpCommands(context, stanza);
  }
}

// The loopback interface stays up: the device's own services talk over it.
void TakeDown(const CommandContext& context, const std::string& name) {
  // The order is IPv4 addresses, then global IPv6 addresses, then the link itself.
  if (name == "lo") return;
  Ip(context, {"-4", "addr", "flush", "dev", name});
  Ip(context, {"-6", "addr", "flush", "dev", name, "scope", "global"});
  Ip(context, {"link", "set", "dev", name, "down"});
}

InterfacesFile ReadInterfaces(const CommandContext& context) {
  std::string text;
  // A failed read is not reported; whatever text results is parsed. An empty text gives no autos
  // and no stanzas, so the callers do nothing.
  ReadWholeFile(context.HostPathOf(kInterfacesFile), &text);
  return ParseInterfacesFile(text);
}

// ifup / ifdown [-a] [-f] [-v] [IFACE...]: -a takes the "auto" interfaces.
std::vector<std::string> NamedInterfaces(const InterfacesFile& file, const std::vector<std::string>& args) {
  std::vector<std::string> names;
  bool all = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--all") {
      all = true;
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] != '-') {
      all |= args[i].find('a') != std::string::npos;
    } else if (args[i][0] != '-') {
      names.push_back(args[i]);
    }
  }
  // The auto names go before the named ones and duplicates are kept, so "ifup -a eth0" with eth0
  // listed as auto brings eth0 up twice.
  if (all) names.insert(names.begin(), file.autos.begin(), file.autos.end());
  return names;
}

int IfUp(CommandContext& context, const std::vector<std::string>& args) {
  // Outside the device's namespace nothing is done and the exit code is 0.
  if (!InDeviceNetwork(context.board)) return 0;
  const InterfacesFile file = ReadInterfaces(context);
  for (const std::string& name : NamedInterfaces(file, args)) BringUp(context, file, name);
  return 0;
}

int IfDown(CommandContext& context, const std::vector<std::string>& args) {
  if (!InDeviceNetwork(context.board)) return 0;
  const InterfacesFile file = ReadInterfaces(context);
  for (const std::string& name : NamedInterfaces(file, args)) TakeDown(context, name);
  return 0;
}

// /etc/init.d/networking start|stop|restart|force-reload
int Networking(CommandContext& context, const std::vector<std::string>& args) {
  if (!InDeviceNetwork(context.board)) return 0;
  const std::string action = args.size() > 1 ? args[1] : "";
  const InterfacesFile file = ReadInterfaces(context);
  // "restart" and "force-reload" take the auto interfaces down first and then fall into the start
  // branch below. An unknown action does nothing.
  if (action == "stop" || action == "restart" || action == "force-reload") {
    for (const std::string& name : file.autos) TakeDown(context, name);
  }
  if (action == "start" || action == "restart" || action == "force-reload") {
    for (const std::string& name : file.autos) BringUp(context, file, name);
  }
  return 0;
}

int IpCommand(CommandContext& context, const std::vector<std::string>& args) {
  if (!InDeviceNetwork(context.board)) return 0;
  // The word "ip" itself is dropped; kIp takes its place in Ip.
  return Ip(context, std::vector<std::string>(args.begin() + 1, args.end()));
}

// "route add default gw GW [metric N]"; other forms stay in the journal.
int Route(CommandContext& context, const std::vector<std::string>& args) {
  if (!InDeviceNetwork(context.board)) return 0;
  // Every other form succeeds without effect.
  if (args.size() < 5 || args[1] != "add" || args[2] != "default" || args[3] != "gw") return 0;
  const std::string& gateway = args[4];
  if (IsZeroAddress(gateway)) return 0;  // no gateway configured
  std::vector<std::string> ip = {"route", "replace", "default", "via", gateway};
  for (size_t i = 5; i + 1 < args.size(); i += 2) {
    if (args[i] == "metric") ip.insert(ip.end(), {"metric", args[i + 1]});
  }
  // Any failure of ip is reported as exit code 7.
  return Ip(context, ip) == 0 ? 0 : 7;
}

// "sysctl -w net.ipv4.conf.X.KEY=V" and "net.ipv6.conf.X.KEY=V": the
// namespace's own switches; nothing else is written.
int Sysctl(CommandContext& context, const std::vector<std::string>& args) {
  if (!InDeviceNetwork(context.board)) return 0;
  int status = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i][0] == '-') continue;
    const size_t equals = args[i].find('=');
    if (equals == std::string::npos) continue;
    std::string key = args[i].substr(0, equals);
    // The value is written with a trailing newline, as echo into the proc file would write it.
    const std::string value = args[i].substr(equals + 1) + "\n";
    if ((key.compare(0, 14, "net.ipv4.conf.") != 0 && key.compare(0, 14, "net.ipv6.conf.") != 0) ||
        key.find('/') != std::string::npos) {
      context.Err("sysctl: " + key + ": not a switch of the device's network\n");
      status = 255;
      continue;
    }
    // For example, "net.ipv4.conf.eth0.forwarding" becomes
    // "/proc/sys/net/ipv4/conf/eth0/forwarding".
    for (char& c : key) c = c == '.' ? '/' : c;
    const std::string path = "/proc/sys/" + key;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // A short write counts as a failure, just like a failed open.
    const bool written =
        fd >= 0 && ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    if (fd >= 0) ::close(fd);
    if (!written) {
      context.Err("sysctl: cannot set " + args[i].substr(0, equals) + ": " + std::strerror(errno) + "\n");
      status = 255;
    }
  }
  // The result is 255 when any key failed; the keys after a failure are still written.
  return status;
}

int Dhcp6c(CommandContext& context, const std::vector<std::string>& args) {
  if (!InDeviceNetwork(context.board)) return 0;
  std::string line;
  // The whole command line, joined with single spaces, goes into the board's event log.
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  context.board.Event("dhcp6c not simulated: " + line);
  return 0;
}

}  // namespace

void RegisterNetworkCommands() {
  RegisterBuiltin("/etc/init.d/networking", Networking);
  RegisterBuiltin("ifup", IfUp);
  RegisterBuiltin("ifdown", IfDown);
  RegisterBuiltin("ip", IpCommand);
  RegisterBuiltin("route", Route);
  RegisterBuiltin("sysctl", Sysctl);
  RegisterBuiltin("dhcp6c", Dhcp6c);
}

}  // namespace sim
