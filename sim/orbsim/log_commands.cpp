// orbsim journal and events: the board's logs.
#include <cstdio>

#include "sim/root/file_util.h"
#include "sim/orbsim/orbsim_commands.h"

namespace orbsim {
namespace {

int PrintLog(const sim::Board& board, const char* name, const Args& args) {
  if (!args.empty()) return UsageError(std::string("usage: orbsim ") + name);
  std::string content;
  // A device that has not logged anything yet has no file.
  if (sim::ReadWholeFile(board.StatePath(name == std::string("journal") ? sim::kJournal
                                                                          : sim::kEventLog),
                         &content)) {
    std::fputs(content.c_str(), stdout);
  }
  return kOk;
}

}  // namespace

int Journal(const sim::Board& board, const Args& args) { return PrintLog(board, "journal", args); }
int Events(const sim::Board& board, const Args& args) { return PrintLog(board, "events", args); }

}  // namespace orbsim
