// System commands of the simulated board: reboot, killall, the SSH key
// generator, and the commands that only go into the journal (mounts,
// services, ...; the network commands are in network_commands.cpp).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "sim/root/boot_record.h"
#include "sim/shell/builtin_commands.h"
#include "sim/root/file_util.h"
#include "sim/shell/module_commands.h"
#include "sim/root/proc_view.h"

namespace sim {
namespace {

// A reboot of the device: a new boot, the modules gone, and every other
// process of the device told to end. The caller ends as it is written to.
int Reboot(CommandContext& context, const std::vector<std::string>&) {
  context.board.Event("reboot");
  RecordBoot(context.board);
  UnloadAllModules(context.board);
  ProcView view(context.board);
  pid_t self = ::getpid();
  for (const DeviceProcess& process : view.Processes()) {
    if (process.pid != self && view.IsLive(process.pid)) ::kill(process.pid, SIGTERM);
  }
  return 0;
}

// "-9", "-KILL", "-SIGKILL" -> number; 0 if unknown.
int ParseSignal(const std::string& text) {
  static const struct {
    const char* name;
    int number;
  } kSignals[] = {{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"KILL", SIGKILL},
                  {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"TERM", SIGTERM}, {"CONT", SIGCONT},
                  {"STOP", SIGSTOP}};
  std::string name = text;
  if (name.compare(0, 3, "SIG") == 0) name = name.substr(3);
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
    return std::atoi(name.c_str());
  }
  for (const auto& signal : kSignals) {
    if (name == signal.name) return signal.number;
  }
  return 0;
}

int KillAll(CommandContext& context, const std::vector<std::string>& args) {
  int signal = SIGTERM;
  std::vector<std::string> names;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-s" && i + 1 < args.size()) {
      signal = ParseSignal(args[++i]);
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      signal = ParseSignal(args[i].substr(1));
    } else {
      names.push_back(args[i]);
    }
  }
  if (signal <= 0 || names.empty()) {
    context.Err("killall: usage: killall [-SIG] NAME...\n");
    return 1;
  }
  ProcView view(context.board);
  int status = 0;
  for (const std::string& name : names) {
    bool found = false;
    for (const DeviceProcess& process : view.Processes()) {
      if (process.args.empty() || BaseName(process.args[0]) != BaseName(name)) continue;
      if (process.pid == ::getpid()) continue;
      if (view.IsLive(process.pid) && ::kill(process.pid, signal) == 0) found = true;
    }
    if (!found) {
      context.Err("killall: " + name + ": no process killed\n");
      status = 1;
    }
  }
  return status;
}

// The key file appears (with stand-in content), so that the next start of
// the daemon finds the key directory in order.
int DropbearKey(CommandContext& context, const std::vector<std::string>& args) {
  std::string file;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-f") file = args[i + 1];
  }
  if (file.empty()) {
    context.Err("dropbearkey: must specify a key file\n");
    return 1;
  }
  std::string path = context.HostPathOf(file);
  if (!IsDirectory(DirName(path)) ||
      !WriteWholeFile(path, "simulated dropbear host key\n")) {
    context.Err("dropbearkey: couldn't write " + file + "\n");
    return 1;
  }
  context.Out("Generating key, this may take a while...\n");
  return 0;
}

int JournalOnly(CommandContext&, const std::vector<std::string>&) { return 0; }

}  // namespace

void RegisterSystemCommands() {
  RegisterBuiltin("reboot", Reboot);
  RegisterBuiltin("killall", KillAll);
  RegisterBuiltin("dropbearkey", DropbearKey);
  static const char* const kJournalOnly[] = {
      "mount", "umount", "getty", "modprobe", "hwclock", "date", "/etc/init.d/*"};
  for (const char* name : kJournalOnly) RegisterBuiltin(name, JournalOnly);
}

}  // namespace sim
