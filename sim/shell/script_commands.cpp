// The device's shell scripts (backup, NTP keys, software update) run for
// real: the script file of the root is run by the host's /bin/sh with
// ORB_ROOT set to the root, the root as working directory and a plain
// PATH. The scripts put "${ORB_ROOT}" before every path they touch, so all
// their effects stay inside the root (on the device ORB_ROOT is unset).
//
// The backup script mounts the USB stick itself on the device; here the
// stick is mounted around the script when it is plugged and not mounted yet.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "sim/shell/builtin_commands.h"
#include "sim/root/file_util.h"
#include "sim/root/usb_stick.h"

namespace sim {
namespace {

constexpr int kNotFound = 127;
constexpr int kCannotRun = 126;

const char* const kScripts[] = {
    "/orbapp/bin/orbbackup.sh", "/orbapp/bin/lyrbackup.sh", "/orbapp/bin/ntp_auth.sh",
    "/orbapp/bin/orbupdate.sh", "/orbapp/bin/lyrupdate.sh",
};

bool UsesUsbStick(const std::vector<std::string>& args) {
  return args.size() > 1 && (args[1] == "bkup_usb" || args[1] == "cpy_files");
}

// Runs the script with the host's shell; the exit code, or 126.
int RunHostShell(const CommandContext& context, const std::string& script,
                 const std::vector<std::string>& args) {
  const std::string root = context.board.Root();
  std::vector<std::string> words = {"sh", script};
  words.insert(words.end(), args.begin() + 1, args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::string env_root = "ORB_ROOT=" + root;
  std::string env_path = "PATH=/usr/bin:/bin";
  std::string env_lang = "LC_ALL=C";
  char* envp[] = {&env_root[0], &env_path[0], &env_lang[0], nullptr};
  const int out_fd = context.out_fd;
  const int err_fd = context.err_fd;

  const pid_t pid = ::fork();
  if (pid < 0) return kCannotRun;
  if (pid == 0) {
    // Only async-signal-safe calls from here: the parent has threads.
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, 0);
    if (out_fd != 1) ::dup2(out_fd, 1);
    if (err_fd != 2) ::dup2(err_fd, 2);
    if (::chdir(root.c_str()) != 0) ::_exit(kCannotRun);
    ::execve("/bin/sh", argv.data(), envp);
    ::_exit(kCannotRun);
  }
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  // The child taken by someone else (a SIGCHLD handler that waits, or
  // SIGCHLD ignored): its status is unknown, which is no success.
  if (done != pid) {
    context.Err("sh: " + args[0] + ": exit status lost\n");
    return kCannotRun;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return kCannotRun;
}

int RunScript(CommandContext& context, const std::vector<std::string>& args) {
  const std::string script = context.HostPathOf(args[0]);
  if (!Exists(script) || IsDirectory(script)) {
    context.Err("sh: " + args[0] + ": not found\n");
    return kNotFound;
  }
  bool mounted_here = false;
  if (UsesUsbStick(args)) {
    const UsbStickInfo stick = GetUsbStick(context.board);
    std::string error;
    mounted_here = stick.plugged && !stick.mounted && MountUsbStick(context.board, &error) == 0;
  }
  const int code = RunHostShell(context, script, args);
  if (mounted_here) {
    std::string error;
    if (UnmountUsbStick(context.board, &error) != 0) context.Err("umount: /mnt: " + error + "\n");
  }
  return code;
}

}  // namespace

void RegisterScriptCommands() {
  for (const char* script : kScripts) RegisterBuiltin(script, RunScript);
}

}  // namespace sim
