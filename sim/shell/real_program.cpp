// A real program run for an emulated command.
#include "sim/shell/real_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

int RunRealProgram(const CommandContext& context, const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return 127;
  // Everything the child needs is made before the fork: the process may
  // have other threads, so the child only calls async-signal-safe functions.
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(&word[0]);
  args.push_back(nullptr);
  const int out = context.out_fd;
  const int err = context.err_fd;

  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, 0);
    if (out != 1) ::dup2(out, 1);
    if (err != 2) ::dup2(err, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}

}  // namespace sim
