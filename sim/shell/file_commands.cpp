// File commands of the simulated board, acting on mapped paths: cp, mv, rm,
// mkdir, touch, chmod, ln, echo, cat, sync, sleep, true, false.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim/shell/builtin_commands.h"
#include "sim/shell/command_options.h"
#include "sim/root/file_util.h"
#include "sim/clock/sim_clock.h"

namespace sim {
namespace {

// Always returns 1, so callers can assign its result directly to their exit status.
int Fail(const CommandContext& context, const std::string& command, const std::string& text) {
  context.Err(command + ": " + text + "\n");
  return 1;
}

int FailErrno(const CommandContext& context, const std::string& command, const std::string& what,
              const std::string& path) {
  // Reads errno when it is called, so it must come straight after the failing call and before any
  // other call that can change errno.
  return Fail(context, command, what + " '" + path + "': " + std::strerror(errno));
}

bool Options(const CommandContext& context, const std::vector<std::string>& args,
             const std::string& known, CommandOptions* options) {
  char bad = 0;
  if (ParseOptions(args, known, options, &bad)) return true;
  // Reports the first unknown letter under the command's base name, for example "rm: invalid
  // option -- 'x'".
  Fail(context, BaseName(args[0]), std::string("invalid option -- '") + bad + "'");
  return false;
}

// Destination of one source: inside the target when that is a directory.
std::string Destination(const std::string& source, const std::string& target) {
  // The target is checked on the host: copying /a/f to an existing directory /tmp gives /tmp/f,
  // while a missing target is used as the new name.
  return IsDirectory(target) ? target + "/" + BaseName(source) : target;
}

int Copy(CommandContext& context, const std::vector<std::string>& args) {
  CommandOptions options;
  // -a turns on both recursion and keeping attributes; -f and -d are accepted but change nothing
  // here.
  if (!Options(context, args, "rRfpad", &options)) return 1;
  if (options.operands.size() < 2) return Fail(context, "cp", "missing file operand");
  bool recursive = options.Has('r') || options.Has('R') || options.Has('a');
  bool keep = options.Has('p') || options.Has('a');
  std::string target = context.HostPathOf(options.operands.back());
  // With more than one source the target must already be a directory; with a single source it may
  // be a new name.
  if (options.operands.size() > 2 && !IsDirectory(target)) {
    return Fail(context, "cp", "'" + options.operands.back() + "' is not a directory");
  }
  int status = 0;
  // Each source is handled on its own: a failure sets the status to 1, and the loop goes on with
  // the rest.
  for (size_t i = 0; i + 1 < options.operands.size(); ++i) {
    const std::string& word = options.operands[i];
    std::string source = context.HostPathOf(word);
    if (!Exists(source)) {
      status = FailErrno(context, "cp", "can't stat", word);
      continue;
    }
    std::string to = Destination(source, target);
    if (IsDirectory(source) && !recursive) {
      status = Fail(context, "cp", "omitting directory '" + word + "'");
    } else if (!(recursive ? CopyTree(source, to, keep) : CopyFileTo(source, to, keep))) {
      // The message names the target operand, with errno as the copy helper left it.
      status = FailErrno(context, "cp", "can't create", options.operands.back());
    }
  }
  return status;
}

int Move(CommandContext& context, const std::vector<std::string>& args) {
  CommandOptions options;
  // -f, -i and -n are accepted and ignored. The move is a single rename, so it fails wherever
  // rename itself fails.
  if (!Options(context, args, "fin", &options)) return 1;
  if (options.operands.size() < 2) return Fail(context, "mv", "missing file operand");
  std::string target = context.HostPathOf(options.operands.back());
  if (options.operands.size() > 2 && !IsDirectory(target)) {
    return Fail(context, "mv", "'" + options.operands.back() + "' is not a directory");
  }
  int status = 0;
  for (size_t i = 0; i + 1 < options.operands.size(); ++i) {
    std::string source = context.HostPathOf(options.operands[i]);
    if (::rename(source.c_str(), Destination(source, target).c_str()) != 0) {
      status = FailErrno(context, "mv", "can't rename", options.operands[i]);
    }
  }
  return status;
}

int Remove(CommandContext& context, const std::vector<std::string>& args) {
  CommandOptions options;
  if (!Options(context, args, "rRfi", &options)) return 1;
  bool force = options.Has('f');
  bool recursive = options.Has('r') || options.Has('R');
  int status = 0;
  for (const std::string& word : options.operands) {
    std::string path = context.HostPathOf(word);
    struct stat st;
    // lstat makes a symbolic link count as itself, so rm removes the link rather than its target.
    // A missing path is silent under -f.
    if (::lstat(path.c_str(), &st) != 0) {
      if (!force) status = FailErrno(context, "rm", "can't remove", word);
      continue;
    }
    // Any word that resolves to the root's top, such as "/", "/.." or "." from the top, is
    // refused.
    if (context.DevicePathOf(path) == "/") {
      status = Fail(context, "rm", "refusing to remove '/'");
    } else if (S_ISDIR(st.st_mode) && !recursive) {
      status = Fail(context, "rm", "'" + word + "' is a directory");
    } else if (!RemoveTree(path)) {
      status = FailErrno(context, "rm", "can't remove", word);
    }
  }
  // Checked after the loop, so "rm -f" with no operands succeeds silently.
  if (options.operands.empty() && !force) return Fail(context, "rm", "missing operand");
  return status;
}

// Mode of chmod and mkdir -m: octal, or [ugoa]*[+-=][rwxst]* clauses.
bool ApplyMode(const std::string& text, mode_t old_mode, mode_t* mode) {
  // Text made only of octal digits replaces the whole mode: "755" gives 0755 and "4755" gives
  // 04755.
  if (!text.empty() && text.find_first_not_of("01234567") == std::string::npos) {
    *mode = static_cast<mode_t>(std::strtoul(text.c_str(), nullptr, 8));
    return true;
  }
  // Symbolic clauses start from the old permission and special bits; the file-type bits are
  // dropped.
  mode_t result = old_mode & 07777;
  size_t pos = 0;
  while (pos < text.size()) {
    mode_t who = 0;
    for (; pos < text.size() && std::strchr("ugoa", text[pos]) != nullptr; ++pos) {
      char c = text[pos];
      // Each letter selects its class's permission bits plus its special bit: u selects setuid and
      // user rwx, g selects setgid and group rwx, o selects sticky and other rwx. No letter means
      // all classes, as 'a' does.
      who |= c == 'u' ? 04700 : c == 'g' ? 02070 : c == 'o' ? 01007 : 07777;
    }
    if (who == 0) who = 07777;
    // A clause whose who part is not followed by +, - or = fails. So does a stray letter such as
    // the q in "u+q", which the next pass reads as a clause with no operator.
    if (pos >= text.size() || std::strchr("+-=", text[pos]) == nullptr) return false;
    char op = text[pos++];
    mode_t bits = 0;
    for (; pos < text.size() && std::strchr("rwxst", text[pos]) != nullptr; ++pos) {
      char c = text[pos];
      // The bits are first spread over every class and then masked by who: "g+s" gives 06000 &
      // 02070 = 02000.
      bits |= c == 'r' ? 0444 : c == 'w' ? 0222 : c == 'x' ? 0111 : c == 's' ? 06000 : 01000;
    }
    bits &= who;
    if (op == '+') result |= bits;
    if (op == '-') result &= ~bits;
    // '=' clears every bit of the selected classes before setting the chosen ones: "o=r" on 0755
    // gives (0755 & ~01007) | 0004 = 0754.
    if (op == '=') result = (result & ~who) | bits;
    // A comma between clauses is optional, so "u+xg+w" parses as two clauses.
    if (pos < text.size() && text[pos] == ',') ++pos;
  }
  *mode = result;
  return true;
}

int MakeDirectory(CommandContext& context, const std::vector<std::string>& args) {
  // "-m" and its value are taken out before ParseOptions, which knows only flag clusters. A
  // trailing "-m" with no value stays in the list and fails as an unknown flag.
  std::vector<std::string> rest = {args[0]};
  std::string mode_text;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-m" && i + 1 < args.size()) {
      mode_text = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  CommandOptions options;
  if (!Options(context, rest, "p", &options)) return 1;
  if (options.operands.empty()) return Fail(context, "mkdir", "missing operand");
  mode_t mode = 0755;
  // A symbolic mode starts from 0777, so "go-w" gives 0755; without -m the directory is made with
  // 0755.
  if (!mode_text.empty() && !ApplyMode(mode_text, 0777, &mode)) {
    return Fail(context, "mkdir", "invalid mode '" + mode_text + "'");
  }
  int status = 0;
  for (const std::string& word : options.operands) {
    std::string path = context.HostPathOf(word);
    // mkdir's mode is filtered by the process umask, which is why an explicit -m is applied again
    // with chmod after the directory is made.
    bool ok = options.Has('p') ? MakeDirs(path, mode) : ::mkdir(path.c_str(), mode) == 0;
    if (!ok) {
      status = FailErrno(context, "mkdir", "can't create directory", word);
    } else if (!mode_text.empty()) {
      ::chmod(path.c_str(), mode);
    }
  }
  return status;
}

int Touch(CommandContext& context, const std::vector<std::string>& args) {
  CommandOptions options;
  if (!Options(context, args, "c", &options)) return 1;
  int status = 0;
  for (const std::string& word : options.operands) {
    std::string path = context.HostPathOf(word);
    if (!Exists(path)) {
      // With -c a missing file is skipped without being created and without any error.
      if (options.Has('c')) continue;
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) {
        status = FailErrno(context, "touch", "can't create", word);
        continue;
      }
      ::close(fd);
    }
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  }
  return status;
}

int ChangeMode(CommandContext& context, const std::vector<std::string>& args) {
  // Only a leading "-R" is accepted, and it does not recurse. The first remaining word is the mode
  // and every word after it is a file.
  std::vector<std::string> operands(args.begin() + 1, args.end());
  if (!operands.empty() && operands[0] == "-R") operands.erase(operands.begin());
  if (operands.size() < 2) return Fail(context, "chmod", "missing operand");
  int status = 0;
  for (size_t i = 1; i < operands.size(); ++i) {
    std::string path = context.HostPathOf(operands[i]);
    struct stat st;
    mode_t mode = 0;
    // stat follows links, so a symbolic mode starts from the mode of the link's target.
    if (::stat(path.c_str(), &st) != 0) {
      status = FailErrno(context, "chmod", "can't change mode of", operands[i]);
    } else if (!ApplyMode(operands[0], st.st_mode, &mode)) {
      // An invalid mode returns at once, leaving the remaining files untouched.
      return Fail(context, "chmod", "invalid mode '" + operands[0] + "'");
    } else if (::chmod(path.c_str(), mode) != 0) {
      status = FailErrno(context, "chmod", "can't change mode of", operands[i]);
    }
  }
  return status;
}

int Link(CommandContext& context, const std::vector<std::string>& args) {
  CommandOptions options;
  if (!Options(context, args, "sfn", &options)) return 1;
  if (options.operands.size() != 2) return Fail(context, "ln", "need a target and a link name");
  const std::string& target = options.operands[0];
  // If the link name is an existing directory, the link is made inside it under the target's base
  // name.
  std::string link = Destination(target, context.HostPathOf(options.operands[1]));
  // -f unlinks whatever is at the link name and ignores any failure; -n is accepted but has no
  // effect.
  if (options.Has('f')) ::unlink(link.c_str());
  int result;
  if (options.Has('s')) {
    // An absolute target names a device path: the link points into the root.
    std::string points_to = !target.empty() && target[0] == '/' ? context.HostPathOf(target) : target;
    result = ::symlink(points_to.c_str(), link.c_str());
  } else {
    // A hard link always maps its target through HostPathOf, whether the target is absolute or
    // relative.
    result = ::link(context.HostPathOf(target).c_str(), link.c_str());
  }
  return result == 0 ? 0 : FailErrno(context, "ln", "can't create link", options.operands[1]);
}

int Echo(CommandContext& context, const std::vector<std::string>& args) {
  size_t first = 1;
  bool newline = true;
  // Only "-n" as the very first argument is an option; "-e" or a later "-n" is printed as text.
  if (args.size() > 1 && args[1] == "-n") {
    newline = false;
    first = 2;
  }
  std::string text;
  for (size_t i = first; i < args.size(); ++i) {
    // Words are joined by single spaces, so "echo" with no words prints just a newline.
    if (i > first) text += ' ';
    text += args[i];
  }
  if (newline) text += '\n';
  context.Out(text);
  return 0;
}

int Concatenate(CommandContext& context, const std::vector<std::string>& args) {
  int status = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string content;
    // Each file is read whole before any of it is written; with no operands nothing is printed,
    // and standard input is never read.
    if (!ReadWholeFile(context.HostPathOf(args[i]), &content)) {
      status = FailErrno(context, "cat", "can't open", args[i]);
      continue;
    }
    context.Out(content);
  }
  return status;
}

int Sleep(CommandContext& context, const std::vector<std::string>& args) {
  if (args.size() < 2) return Fail(context, "sleep", "missing operand");
  char* end = nullptr;
  double seconds = std::strtod(args[1].c_str(), &end);
  // strtod accepts forms such as "1.5" and "1e-3" and ignores trailing text, so "2s" sleeps 2
  // seconds. A negative number or a word with no leading number fails.
  if (end == args[1].c_str() || seconds < 0) return Fail(context, "sleep", "invalid number");
  // Seconds are converted to nanoseconds: 0.25 gives 250000000.
  int64_t ns = static_cast<int64_t>(seconds * 1e9);
  // The device clock is used when the context has one; otherwise the sleep takes real time.
  if (context.clock != nullptr) {
    context.clock->SleepFor(ns);
  } else {
    SleepTrue(ns);
  }
  return 0;
}

}  // namespace

void RegisterFileCommands() {
  // Every built-in is registered under a plain name, so it also matches any path ending in that
  // name, such as "/bin/cp".
  RegisterBuiltin("cp", Copy);
  RegisterBuiltin("mv", Move);
  RegisterBuiltin("rm", Remove);
  RegisterBuiltin("mkdir", MakeDirectory);
  RegisterBuiltin("touch", Touch);
  RegisterBuiltin("chmod", ChangeMode);
  RegisterBuiltin("ln", Link);
  RegisterBuiltin("echo", Echo);
  RegisterBuiltin("cat", Concatenate);
  RegisterBuiltin("sleep", Sleep);
  // sync, true and false never look at their arguments; only false returns 1.
  RegisterBuiltin("sync", [](CommandContext&, const std::vector<std::string>&) { return 0; });
  RegisterBuiltin("true", [](CommandContext&, const std::vector<std::string>&) { return 0; });
  RegisterBuiltin("false", [](CommandContext&, const std::vector<std::string>&) { return 1; });
}

}  // namespace sim
