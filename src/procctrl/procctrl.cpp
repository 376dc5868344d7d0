// Process helpers: the process list of "/proc" read by command line, and
// the start of detached programs.
#include "src/procctrl/procctrl.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// Longest program name StartAppl looks for.
constexpr size_t kProgramNameMax = 100;

// Reads "/proc/<pid>/cmdline" as text: one trailing line feed removed, every
// character below blank turned into a blank. Empty when there is none.
void ReadCmdline(pid_t pid, char* text) {
  text[0] = '\0';
  char path[48];
  std::snprintf(path, sizeof(path), "/proc/%d/cmdline", static_cast<int>(pid));
  const int fd = plat::Open(path, O_RDONLY);
  if (fd < 0) return;
  size_t len = 0;
  while (len < static_cast<size_t>(kProcCmdlineMax)) {
    const ssize_t got = plat::Read(fd, text + len, static_cast<size_t>(kProcCmdlineMax) - len);
    if (got <= 0) break;
    len += static_cast<size_t>(got);
  }
  plat::Close(fd);
  if (len > 0 && text[len - 1] == '\n') --len;
  for (size_t i = 0; i < len; ++i) {
    if (static_cast<unsigned char>(text[i]) < ' ') text[i] = ' ';
  }
  text[len] = '\0';
}

void CloseAllDescriptors() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (close_range(0, ~0U, 0) == 0) return;
#endif
  long max_fd = sysconf(_SC_OPEN_MAX);
  if (max_fd < 0) max_fd = 1024;
  for (long fd = max_fd - 1; fd >= 0; --fd) close(static_cast<int>(fd));
}

// Waits for the child; true when it exited with status 0.
bool EndedWithSuccess(pid_t pid) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  return done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The detached process: a session of its own, working directory "/", no
// terminal, no inherited descriptors; runs the command and ends.
[[noreturn]] void RunDetached(const char* command) {
  setsid();
  plat::Chdir("/");
  umask(0);
  CloseAllDescriptors();
  plat::Open("/dev/null", O_WRONLY);
  plat::Open("/dev/null", O_WRONLY);
  plat::Open("/dev/null", O_RDONLY);
  if (command != nullptr) plat::CommandRunner().RunDetachedChild(command);
  _exit(0);
}

}  // namespace

tstProcStatus* proc_ps_scan(bool with_cmdline, tstProcStatus* entry, DIR* dir) {
  if (entry == nullptr || dir == nullptr) return nullptr;
  while (const dirent* found = readdir(dir)) {
    if (!std::isdigit(static_cast<unsigned char>(found->d_name[0]))) continue;
    entry->pid = static_cast<pid_t>(std::strtol(found->d_name, nullptr, 10));
    entry->szCmdline[0] = '\0';
    if (with_cmdline) ReadCmdline(entry->pid, entry->szCmdline);
    return entry;
  }
  return nullptr;
}

pid_t GetApplPID(const char* command) {
  if (command == nullptr || command[0] == '\0') return 0;
  DIR* dir = plat::Opendir("/proc");
  if (dir == nullptr) {
    std::perror("GetApplPID opendir");
    std::printf("GetApplPID: can't open /proc\n");
    return 0;
  }
  // The command lines end with a blank (the zero after the last argument),
  // so "prog -x &" finds the process started by that command.
  const size_t compare_len = std::strlen(command) - 1;
  pid_t pid = 0;
  tstProcStatus entry;
  while (proc_ps_scan(true, &entry, dir) != nullptr) {
    if (entry.szCmdline[0] == '\0') continue;
    if (std::strncmp(entry.szCmdline, command, compare_len) == 0) {
      pid = entry.pid;
      break;
    }
  }
  closedir(dir);
  return pid;
}

bool CheckPIDrunning(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof(path), "/proc/%d", static_cast<int>(pid));
  DIR* dir = plat::Opendir(path);
  if (dir == nullptr) {
    std::perror("CheckPIDrunning opendir");
    std::printf("CheckPIDrunning: can't open /proc/%i\n", static_cast<int>(pid));
    return false;
  }
  closedir(dir);
  return true;
}

int StopAppl(const char* command, int signal) {
  const pid_t pid = GetApplPID(command);
  if (pid == 0) return 1;
  PrintLogMsgF(LOG_TYPE_INFO, "StopAppl: %s Pid: %d", command, static_cast<int>(pid));
  plat::Kill(pid, signal);
  return 0;
}

int StartAppl(const char* command) {
  if (command == nullptr) return 1;
  PrintLogMsgF(LOG_TYPE_INFO, "StartAppl: %s", command);
  char program[kProgramNameMax + 1];
  size_t len = 0;
  while (len < kProgramNameMax && command[len] != '\0' && command[len] != ' ') {
    program[len] = command[len];
    ++len;
  }
  program[len] = '\0';
  const pid_t pid = GetApplPID(program);
  if (pid != 0) plat::Kill(pid, SIGTERM);
  return StartDisconnectedAppl(command);
}

int StartDisconnectedAppl(const char* command) {
  // The command runs in a grandchild: the child only forks it and ends at
  // once, and is reaped here, so init adopts the grandchild. The caller keeps
  // no child that nobody waits for, and nothing has to be reaped on SIGCHLD
  // (where a wait could take the child that system() or the command runner
  // waits for).
  const pid_t pid = fork();
  if (pid == 0) {
    const pid_t grandchild = fork();
    if (grandchild > 0) plat::CommandRunner().Started(grandchild, command);
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    RunDetached(command);
  }
  if (pid > 0 && EndedWithSuccess(pid)) return 0;
  PrintLogMsg(LOG_TYPE_ERROR, "StartDisconnectedAppl: Can not fork 2.");
  return 1;
}
