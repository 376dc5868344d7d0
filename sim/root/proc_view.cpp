// The device's process list under <root>/proc.
#include "sim/root/proc_view.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "sim/root/file_util.h"

namespace sim {
namespace {

// Field of the start time in /proc/<pid>/stat, counted from 1.
constexpr int kStartTimeField = 22;

bool IsPidName(const char* name) {
  if (*name == '\0') return false;
  for (const char* p = name; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

uint64_t RegisteredStart(const std::string& entry_dir) {
  std::string text;
  if (!ReadWholeFile(entry_dir + "/" + kHostStartFile, &text)) return 0;
  return std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace

uint64_t ParseStartTime(const std::string& stat_text) {
  // The command name in parentheses may hold blanks and parentheses: the
  // fields that follow start after the last ')'.
  size_t close = stat_text.rfind(')');
  if (close == std::string::npos) return 0;
  int field = 2;
  size_t pos = close + 1;
  while (pos < stat_text.size()) {
    while (pos < stat_text.size() && stat_text[pos] == ' ') ++pos;
    if (pos >= stat_text.size()) break;
    ++field;
    size_t end = stat_text.find(' ', pos);
    if (end == std::string::npos) end = stat_text.size();
    if (field == kStartTimeField) {
      return std::strtoull(stat_text.substr(pos, end - pos).c_str(), nullptr, 10);
    }
    pos = end;
  }
  return 0;
}

uint64_t HostStartTime(pid_t pid) {
  std::string text;
  if (pid <= 0 || !ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &text)) return 0;
  return ParseStartTime(text);
}

std::string EncodeCmdline(const std::vector<std::string>& args) {
  std::string cmdline;
  for (const std::string& arg : args) {
    cmdline += arg;
    cmdline += '\0';
  }
  return cmdline;
}

std::vector<std::string> DecodeCmdline(const std::string& cmdline) {
  std::vector<std::string> args;
  size_t pos = 0;
  while (pos < cmdline.size()) {
    size_t end = cmdline.find('\0', pos);
    if (end == std::string::npos) end = cmdline.size();
    args.push_back(cmdline.substr(pos, end - pos));
    pos = end + 1;
  }
  return args;
}

std::string ProcView::EntryDir(pid_t pid) const { return Dir() + "/" + std::to_string(pid); }

int ProcView::Register(pid_t pid, const std::vector<std::string>& args) const {
  uint64_t start = HostStartTime(pid);
  if (start == 0) return -1;
  std::string entry = EntryDir(pid);
  // An entry that already says the same stays untouched: replacing it would
  // leave the process unlisted for a moment.
  std::string listed_cmdline;
  if (RegisteredStart(entry) == start && ReadWholeFile(entry + "/cmdline", &listed_cmdline) &&
      listed_cmdline == EncodeCmdline(args)) {
    return 0;
  }
  // Built beside the list and renamed into it, so that a scan never finds
  // a half-written entry.
  // The starter and the child itself may list the same child at once:
  // each builds in a folder of its own.
  std::string temp = Dir() + "/.new." + std::to_string(pid) + "." + std::to_string(::getpid());
  RemoveTree(temp);
  // The list is made here only inside an existing root: a root removed
  // meanwhile stays removed.
  if ((::mkdir(Dir().c_str(), 0755) != 0 && errno != EEXIST) || ::mkdir(temp.c_str(), 0755) != 0 ||
      !WriteWholeFile(temp + "/cmdline", EncodeCmdline(args)) ||
      !WriteWholeFile(temp + "/" + kHostStartFile, std::to_string(start) + "\n")) {
    RemoveTree(temp);
    return -1;
  }
  RemoveTree(entry);
  if (::rename(temp.c_str(), entry.c_str()) != 0) {
    RemoveTree(temp);
    return -1;
  }
  return 0;
}

void ProcView::Unregister(pid_t pid) const {
  // Only the entry of this very process: a reused pid may belong to another.
  std::string entry = EntryDir(pid);
  uint64_t start = HostStartTime(pid);
  if (start == 0 || RegisteredStart(entry) == start) RemoveTree(entry);
}

bool ProcView::IsLive(pid_t pid) const {
  if (pid <= 0) return false;
  uint64_t registered = RegisteredStart(EntryDir(pid));
  return registered != 0 && registered == HostStartTime(pid);
}

void ProcView::Prune() const {
  DIR* dir = ::opendir(Dir().c_str());
  if (dir == nullptr) return;
  std::vector<pid_t> gone;
  while (dirent* entry = ::readdir(dir)) {
    if (!IsPidName(entry->d_name)) continue;
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (!IsLive(pid)) gone.push_back(pid);
  }
  ::closedir(dir);
  for (pid_t pid : gone) {
    // Checked again: the process may have registered again meanwhile.
    if (!IsLive(pid)) RemoveTree(EntryDir(pid));
  }
}

std::vector<DeviceProcess> ProcView::Processes() const {
  Prune();
  std::vector<DeviceProcess> list;
  DIR* dir = ::opendir(Dir().c_str());
  if (dir == nullptr) return list;
  while (dirent* entry = ::readdir(dir)) {
    if (!IsPidName(entry->d_name)) continue;
    DeviceProcess process;
    process.pid = static_cast<pid_t>(std::atol(entry->d_name));
    std::string cmdline;
    if (!ReadWholeFile(EntryDir(process.pid) + "/cmdline", &cmdline)) continue;
    process.args = DecodeCmdline(cmdline);
    list.push_back(process);
  }
  ::closedir(dir);
  return list;
}

}  // namespace sim
