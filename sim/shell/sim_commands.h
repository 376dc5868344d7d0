// The command runner of the simulated board. Every command goes into the
// board's journal and is then interpreted by the emulations of the command
// table (sim/command_registry.h); nothing runs on the host. Results are those
// of system(3): 0, or the exit code shifted left by 8.
#pragma once

#include <string>
#include <vector>

#include "platform/commands.h"
#include "sim/board/board.h"
#include "sim/shell/shell_words.h"

namespace sim {

class SimClock;

class SimCommands : public plat::Commands {
 public:
  // clock may be null (sleep then waits in host time).
  SimCommands(const Board& board, SimClock* clock) : board_(board), clock_(clock) {}

  int Run(const char* command) override;
  int RunDetachedChild(const char* command) override;
  void Started(int pid, const char* command) override;

 private:
  int RunList(const std::vector<SimpleCommand>& commands, const std::string& line);
  int RunSimple(const SimpleCommand& command);

  const Board& board_;
  SimClock* clock_;
};

// The status system(3) reports for an exit code.
constexpr int ExitStatus(int code) { return (code & 0xff) << 8; }

}  // namespace sim
