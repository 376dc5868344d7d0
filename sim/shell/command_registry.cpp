// The table of command handlers and the context they run in.
#include "sim/shell/command_registry.h"

#include <unistd.h>

#include <map>
#include <mutex>

#include "sim/shell/builtin_commands.h"
#include "sim/root/file_util.h"

namespace sim {
namespace {

// prefix keys are registered names with their trailing '*' removed; the mutex guards both maps.
struct Registry {
  std::mutex mutex;
  std::map<std::string, CommandHandler> exact;
  std::map<std::string, CommandHandler> prefix;
};

Registry& TheRegistry() {
  // The registry is heap-allocated and never deleted, so no destructor runs for it at exit.
  static Registry* registry = new Registry();  // used until the process ends
  return *registry;
}

void Insert(const std::string& name, CommandHandler handler) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (!name.empty() && name.back() == '*') {
    registry.prefix[name.substr(0, name.size() - 1)] = std::move(handler);
  } else {
    registry.exact[name] = std::move(handler);
  }
}

void EnsureBuiltins() {
  static std::once_flag once;
  // The built-ins are registered exactly once, before the first user registration or lookup, so a
  // user handler always lands after them and replaces a built-in of the same name.
  std::call_once(once, [] {
    RegisterFileCommands();
    RegisterModuleCommands();
    RegisterSystemCommands();
    RegisterNetworkCommands();
    RegisterMountCommands();  // replaces the journal-only mount and umount
    RegisterScriptCommands();
  });
}

bool WriteAllTo(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A failed write, including one interrupted by EINTR, or a zero-byte write stops the loop; Out
    // and Err ignore the result.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void RegisterCommand(const std::string& name, CommandHandler handler) {
  EnsureBuiltins();
  Insert(name, std::move(handler));
}

// Built-in registrations go through here (EnsureBuiltins is running).
void RegisterBuiltin(const std::string& name, CommandHandler handler) {
  // Skips EnsureBuiltins because this runs inside its call_once, and entering call_once again on
  // the same flag would deadlock.
  Insert(name, std::move(handler));
}

CommandHandler FindCommand(const std::string& word) {
  EnsureBuiltins();
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.exact.find(word);
  // The word as written is tried first, then its base name, so "/sbin/insmod" finds "insmod"
  // unless "/sbin/insmod" itself is registered. Prefixes are consulted only when both exact
  // lookups miss.
  if (found == registry.exact.end()) found = registry.exact.find(BaseName(word));
  if (found != registry.exact.end()) return found->second;
  // Prefixes are tried in ascending key order, so among overlapping prefixes the shorter one wins:
  // "/etc/" matches "/etc/init.d/x" before "/etc/init.d/" is tried.
  for (const auto& entry : registry.prefix) {
    if (word.compare(0, entry.first.size(), entry.first) == 0) return entry.second;
  }
  return CommandHandler();
}

std::string NormalizeDevicePath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // Using <= makes the part after the last slash count. Empty parts from "//" and "." are dropped,
  // and ".." at the top is dropped, so "/a/../../b" gives "/b". Input without a leading slash is
  // still read as absolute: "a/b" gives "/a/b".
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

std::string CommandContext::DevicePathOf(const std::string& host_path) const {
  const std::string& root = board.Root();
  if (host_path == root) return "/";
  // Comparing with root + "/" keeps a sibling such as "/srv/root2" from counting as inside
  // "/srv/root". The returned path keeps its leading slash.
  if (host_path.compare(0, root.size() + 1, root + "/") == 0) return host_path.substr(root.size());
  return "";
}

std::string CommandContext::HostPathOf(const std::string& word) const {
  if (!word.empty() && word[0] == '/') return board.HostPath(NormalizeDevicePath(word));
  std::string cwd = "/";
  char buf[4096];
  // The process's host working directory is mapped back into the device; a failed getcwd or a
  // directory outside the root leaves cwd at "/".
  if (::getcwd(buf, sizeof buf) != nullptr) {
    std::string inside = DevicePathOf(buf);
    if (!inside.empty()) cwd = inside;
  }
  return board.HostPath(NormalizeDevicePath(cwd + "/" + word));
}

void CommandContext::Out(const std::string& text) const { WriteAllTo(out_fd, text); }
void CommandContext::Err(const std::string& text) const { WriteAllTo(err_fd, text); }

}  // namespace sim
