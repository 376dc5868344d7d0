// The part of the shell language that the programs' commands use: words
// with quotes and backslashes, lists separated by ';', '&&' and '||', the
// redirections '>', '>>', '<', '2>', '2>>', '2>&1', '>&2', and '&'.
#pragma once

#include <string>
#include <vector>

namespace sim {

struct ShellWord {
  std::string text;
  bool may_glob = false;  // holds an unquoted '*', '?' or '['
};

struct Redirection {
  enum class Kind { kWrite, kAppend, kRead, kDuplicate };
  int fd = 1;           // descriptor redirected
  Kind kind = Kind::kWrite;
  std::string target;   // file (device path)
  int target_fd = -1;   // for kDuplicate
};

struct SimpleCommand {
  enum class Next { kEnd, kSequence, kAnd, kOr, kPipe };
  std::vector<ShellWord> words;
  std::vector<Redirection> redirections;
  Next next = Next::kEnd;   // how the following command is connected
  bool background = false;  // ended by '&'
  std::vector<std::string> Args() const;
  std::string Text() const;  // the words joined by blanks
};

// Splits a command line into its simple commands; false with a message on
// a syntax error (unterminated quote, redirection without a file, ...).
bool ParseCommandLine(const std::string& line, std::vector<SimpleCommand>* commands,
                      std::string* error);

}  // namespace sim
