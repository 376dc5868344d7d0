// Parser of shell command lines.
#include "sim/shell/shell_words.h"

#include <cctype>

namespace sim {
namespace {

// Parses one line in a single pass, with pos_ as the cursor. Words and redirections collect in
// current_, and each operator pushes current_ onto out_ and starts a fresh one. A Parser serves
// one call of Run.
class Parser {
 public:
  Parser(const std::string& line, std::vector<SimpleCommand>* out, std::string* error)
      : line_(line), out_(out), error_(error) {}

  // Trace of "a && b &": a gets kAnd; b gets kSequence with background set. current_ is then
  // empty, so the end check passes, and b's kSequence becomes kEnd.
  bool Run() {
    out_->clear();
    current_ = SimpleCommand();
    while (pos_ < line_.size()) {
      char c = line_[pos_];
      if (c == ' ' || c == '\t' || c == '\n') {
        ++pos_;
      } else if (c == '#') {
        // Only a '#' that starts a word begins a comment. ReadWord keeps a '#' inside a word, so
        // "a#b" stays one word.
        break;  // a comment up to the end of the line
      } else if (c == ';') {
        ++pos_;
        if (!EndCommand(SimpleCommand::Next::kSequence, false)) return false;
      } else if (c == '&') {
        if (Peek(1) == '&') {
          pos_ += 2;
          if (!EndCommand(SimpleCommand::Next::kAnd, false)) return false;
        } else {
          ++pos_;
          if (!EndCommand(SimpleCommand::Next::kSequence, true)) return false;
        }
      } else if (c == '|') {
        // "||" chains on failure, while a single '|' marks a pipe.
        bool is_or = Peek(1) == '|';
        pos_ += is_or ? 2 : 1;
        if (!EndCommand(is_or ? SimpleCommand::Next::kOr : SimpleCommand::Next::kPipe, false)) {
          return false;
        }
      } else if (c == '>' || c == '<') {
        // A bare '>' redirects descriptor 1 and a bare '<' descriptor 0.
        if (!ReadRedirection(c == '>' ? 1 : 0)) return false;
      } else if (std::isdigit(static_cast<unsigned char>(c)) && (Peek(1) == '>' || Peek(1) == '<')) {
        ++pos_;
        if (!ReadRedirection(c - '0')) return false;
      } else {
        ShellWord word;
        if (!ReadWord(&word)) return false;
        current_.words.push_back(word);
      }
    }
    // A trailing ';' or '&' leaves current_ empty with the last next at kSequence, which is
    // accepted. A trailing "&&", "||" or '|' fails.
    if (!current_.words.empty() || !current_.redirections.empty()) {
      out_->push_back(current_);
    } else if (!out_->empty() && out_->back().next != SimpleCommand::Next::kSequence) {
      return Fail("missing command after operator");
    }
    // Callers can rely on the last command's next never being kSequence.
    if (!out_->empty() && out_->back().next == SimpleCommand::Next::kSequence) {
      out_->back().next = SimpleCommand::Next::kEnd;
    }
    return true;
  }

 private:
  // Yields '\0' past the end, so a lookahead at the line's end never matches an operator.
  char Peek(size_t ahead) const {
    return pos_ + ahead < line_.size() ? line_[pos_ + ahead] : '\0';
  }

  bool Fail(const std::string& what) {
    *error_ = "syntax error: " + what;
    return false;
  }

  // An operator with nothing before it fails, as in a leading ';' or "a ;; b".
  bool EndCommand(SimpleCommand::Next next, bool background) {
    if (current_.words.empty() && current_.redirections.empty()) {
      return Fail("unexpected operator");
    }
    current_.next = next;
    current_.background = background;
    out_->push_back(current_);
    current_ = SimpleCommand();
    return true;
  }

  // At '>' or '<', the descriptor number (if any) already consumed.
  bool ReadRedirection(int fd) {
    Redirection redirection;
    redirection.fd = fd;
    if (line_[pos_] == '<') {
      redirection.kind = Redirection::Kind::kRead;
      ++pos_;
    } else if (Peek(1) == '>') {
      redirection.kind = Redirection::Kind::kAppend;
      pos_ += 2;
    } else if (Peek(1) == '&') {
      pos_ += 2;
      if (!std::isdigit(static_cast<unsigned char>(Peek(0)))) return Fail("bad descriptor");
      redirection.kind = Redirection::Kind::kDuplicate;
      redirection.target_fd = line_[pos_] - '0';
      ++pos_;
      current_.redirections.push_back(redirection);
      return true;
    } else {
      redirection.kind = Redirection::Kind::kWrite;
      ++pos_;
    }
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    ShellWord target;
    // A target starting with an operator, as in "a > ;", has no file.
    if (pos_ >= line_.size() || IsOperator(line_[pos_]) || !ReadWord(&target)) {
      return Fail("redirection without a file");
    }
    redirection.target = target.text;
    current_.redirections.push_back(redirection);
    return true;
  }

  // '#' is left out, so it can sit inside a word.
  static bool IsOperator(char c) {
    return c == ';' || c == '&' || c == '|' || c == '>' || c == '<';
  }

  bool ReadWord(ShellWord* word) {
    while (pos_ < line_.size()) {
      char c = line_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || IsOperator(c)) break;
      // A backslash at the line's end adds nothing, and pos_ steps past the end, which ends the
      // loop.
      if (c == '\\') {
        if (pos_ + 1 < line_.size()) word->text += line_[pos_ + 1];
        pos_ += 2;
      } else if (c == '\'') {
        // Single quotes take text literally with no escapes. Quoted characters never set may_glob,
        // so '*.c' stays literal.
        size_t end = line_.find('\'', pos_ + 1);
        if (end == std::string::npos) return Fail("unterminated quote");
        word->text += line_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
      } else if (c == '"') {
        if (!ReadDoubleQuoted(word)) return false;
      } else {
        if (c == '*' || c == '?' || c == '[') word->may_glob = true;
        word->text += c;
        ++pos_;
      }
    }
    return true;
  }

  bool ReadDoubleQuoted(ShellWord* word) {
    ++pos_;
    while (pos_ < line_.size() && line_[pos_] != '"') {
      char c = line_[pos_];
      char next = Peek(1);
      // Only these four characters are escaped inside double quotes. Otherwise the backslash is
      // kept, so \n stays a backslash and an n.
      if (c == '\\' && (next == '"' || next == '\\' || next == '$' || next == '`')) {
        word->text += next;
        pos_ += 2;
      } else {
        word->text += c;
        ++pos_;
      }
    }
    // The loop ran off the line without a closing quote.
    if (pos_ >= line_.size()) return Fail("unterminated quote");
    ++pos_;
    return true;
  }

  // Only a reference is held, so the line must outlive the Parser.
  const std::string& line_;
  std::vector<SimpleCommand>* out_;
  std::string* error_;
  SimpleCommand current_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> SimpleCommand::Args() const {
  std::vector<std::string> args;
  for (const ShellWord& word : words) args.push_back(word.text);
  return args;
}

// Quoting is lost: the words "a b" and "c" give "a b c".
std::string SimpleCommand::Text() const {
  std::string text;
  for (const ShellWord& word : words) {
    if (!text.empty()) text += ' ';
    text += word.text;
  }
  return text;
}

// On failure, commands may still hold those completed before the error.
bool ParseCommandLine(const std::string& line, std::vector<SimpleCommand>* commands,
                      std::string* error) {
  Parser parser(line, commands, error);
  return parser.Run();
}

}  // namespace sim
