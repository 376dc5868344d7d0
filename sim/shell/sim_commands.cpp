// The command runner of the simulated board.
#include "sim/shell/sim_commands.h"

#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/shell/command_registry.h"
#include "sim/shell/device_programs.h"
#include "sim/shell/real_program.h"
#include "sim/root/file_util.h"
#include "sim/root/proc_view.h"

namespace sim {
namespace {

// Descriptors of one command after its redirections; closes what it opened.
class Redirected {
 public:
  ~Redirected() {
    for (int fd : opened_) ::close(fd);
  }

  bool Apply(const CommandContext& context, const std::vector<Redirection>& redirections,
             std::string* error) {
    for (const Redirection& redirection : redirections) {
      if (redirection.kind == Redirection::Kind::kDuplicate) {
        int source = redirection.target_fd == 2 ? err_ : out_;
        Assign(redirection.fd, source);
        continue;
      }
      if (redirection.kind == Redirection::Kind::kRead) continue;  // no command reads input
      int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                  (redirection.kind == Redirection::Kind::kAppend ? O_APPEND : O_TRUNC);
      int fd = ::open(context.HostPathOf(redirection.target).c_str(), flags, 0644);
      if (fd < 0) {
        *error = "can't create " + redirection.target + ": " + std::strerror(errno);
        return false;
      }
      opened_.push_back(fd);
      Assign(redirection.fd, fd);
    }
    return true;
  }

  int out() const { return out_; }
  int err() const { return err_; }

 private:
  void Assign(int which, int fd) {
    if (which == 1) out_ = fd;
    if (which == 2) err_ = fd;
  }

  int out_ = 1;
  int err_ = 2;
  std::vector<int> opened_;
};

// Expands the words with wildcards against the root; a pattern that matches
// nothing stays as written, as in the shell.
std::vector<std::string> ExpandWords(const CommandContext& context,
                                     const std::vector<ShellWord>& words) {
  std::vector<std::string> args;
  for (const ShellWord& word : words) {
    if (!word.may_glob || args.empty()) {
      args.push_back(word.text);
      continue;
    }
    std::string pattern = context.HostPathOf(word.text);
    bool absolute = !word.text.empty() && word.text[0] == '/';
    std::string cwd = context.HostPathOf(".");  // relative matches stay relative
    if (cwd.back() != '/') cwd += '/';
    glob_t found;
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) {
        std::string path = found.gl_pathv[i];
        bool below_cwd = path.compare(0, cwd.size(), cwd) == 0;
        args.push_back(absolute || !below_cwd ? context.DevicePathOf(path) : path.substr(cwd.size()));
      }
    } else {
      args.push_back(word.text);
    }
    ::globfree(&found);
  }
  return args;
}

}  // namespace

int SimCommands::Run(const char* command) {
  if (command == nullptr) return 1;  // system(NULL): a shell is available
  std::string line = command;
  board_.Journal(line);
  std::vector<SimpleCommand> commands;
  std::string error;
  if (!ParseCommandLine(line, &commands, &error)) {
    std::string text = "sh: " + error + "\n";
    ssize_t written = ::write(2, text.data(), text.size());
    (void)written;
    return ExitStatus(2);
  }
  return RunList(commands, line);
}

int SimCommands::RunList(const std::vector<SimpleCommand>& commands, const std::string& line) {
  for (const SimpleCommand& command : commands) {
    if (command.next == SimpleCommand::Next::kPipe) {
      board_.Event("not emulated: " + line);
      return 0;
    }
  }
  int status = 0;
  bool skip = false;
  for (const SimpleCommand& command : commands) {
    if (!skip) {
      status = RunSimple(command);
      if (command.background) status = 0;
    }
    switch (command.next) {
      case SimpleCommand::Next::kAnd:
        skip = status != 0;
        break;
      case SimpleCommand::Next::kOr:
        skip = status == 0;
        break;
      default:
        skip = false;
        break;
    }
  }
  return status;
}

int SimCommands::RunSimple(const SimpleCommand& command) {
  CommandContext context{board_, clock_};
  Redirected redirected;
  std::string error;
  if (!redirected.Apply(context, command.redirections, &error)) {
    std::string text = "sh: " + error + "\n";
    ssize_t written = ::write(2, text.data(), text.size());
    (void)written;
    return ExitStatus(1);
  }
  context.out_fd = redirected.out();
  context.err_fd = redirected.err();
  std::vector<std::string> args = ExpandWords(context, command.words);
  if (args.empty()) return 0;  // redirections only: the files are made
  // busybox runs its applet named by the first argument.
  if (BaseName(args[0]) == "busybox" && args.size() > 1) args.erase(args.begin());
  CommandHandler handler = FindCommand(args[0]);
  if (!handler) {
    std::vector<std::string> program = DeviceProgramArgv(context, args);
    if (!program.empty()) {
      return ExitStatus(command.background ? StartDeviceProgram(program)
                                           : RunRealProgram(context, program));
    }
    board_.Event("not emulated: " + command.Text());
    return 0;
  }
  return ExitStatus(handler(context, args));
}

namespace {

// The process-list arguments of a detached command: the words of its first
// simple command, or the line itself when it does not parse.
std::vector<std::string> DetachedArgs(const char* command, std::vector<SimpleCommand>* commands) {
  std::string error;
  std::vector<std::string> args;
  if (command != nullptr && ParseCommandLine(command, commands, &error) && !commands->empty()) {
    args = commands->front().Args();
  }
  if (args.empty()) args.push_back(command != nullptr ? command : "");
  return args;
}

}  // namespace

// The child is listed before its start returns, so that the starter's next
// look-up finds it however the host schedules the child (the child lists
// itself too; the entry is the same).
void SimCommands::Started(int pid, const char* command) {
  std::vector<SimpleCommand> commands;
  ProcView(board_).Register(static_cast<pid_t>(pid), DetachedArgs(command, &commands));
}

int SimCommands::RunDetachedChild(const char* command) {
  ProcView view(board_);
  std::vector<SimpleCommand> commands;
  std::vector<std::string> args = DetachedArgs(command, &commands);
  pid_t self = ::getpid();
  view.Register(self, args);
  // A program of the device becomes this process, so that the registered
  // pid is the program's.
  if (commands.size() == 1 && commands.front().redirections.empty() && !FindCommand(args[0])) {
    CommandContext context{board_, clock_};
    std::vector<std::string> program = DeviceProgramArgv(context, args);
    if (!program.empty()) {
      board_.Journal(command);
      ExecDeviceProgram(program);
      view.Unregister(self);
      return ExitStatus(127);
    }
  }
  int status = Run(command);
  view.Unregister(self);
  return status;
}

}  // namespace sim
