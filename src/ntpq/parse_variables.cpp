// The variable list of a response, split as the standard query program's
// reader does: commas and white space between variables, a name up to
// '=', ',', CR or LF, a value either quoted (commas inside kept) or up to
// ',' or CR. Text after a closing quote other than ',' or CR ends the list.
#include <cctype>

#include "src/ntpq/control_client.h"

namespace ntpq {
namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string TrimRight(const std::string& text, size_t from, size_t to) {
  while (to > from && IsSpace(text[to - 1])) --to;
  return text.substr(from, to - from);
}

}  // namespace

std::vector<Variable> ParseVariables(const std::string& text) {
  std::vector<Variable> list;
  const size_t end = text.size();
  size_t at = 0;
  for (;;) {
    while (at < end && (text[at] == ',' || IsSpace(text[at]))) ++at;
    if (at >= end) break;
    size_t name_end = at;
    while (name_end < end && text[name_end] != ',' && text[name_end] != '=' && text[name_end] != '\r' &&
           text[name_end] != '\n') {
      ++name_end;
    }
    Variable var;
    var.name = TrimRight(text, at, name_end);
    at = name_end;
    if (at >= end || text[at] != '=') {  // a name without value
      if (at < end) ++at;
      list.push_back(std::move(var));
      continue;
    }
    ++at;  // past '='
    while (at < end && IsSpace(text[at]) && text[at] != '\r' && text[at] != '\n') ++at;
    size_t value_end = at;
    if (at < end && text[at] == '"') {
      ++value_end;
      while (value_end < end && text[value_end] != '"') ++value_end;
      var.quoted = true;
      var.value = text.substr(at + 1, value_end - at - 1);
      if (value_end < end) ++value_end;  // past the closing quote
    } else {
      while (value_end < end && text[value_end] != ',' && text[value_end] != '\r') ++value_end;
      var.value = TrimRight(text, at, value_end);
    }
    at = value_end;
    if (at < end && text[at] != ',' && text[at] != '\r') break;  // junk after a quoted value
    list.push_back(std::move(var));
    if (at < end && text[at] == ',') ++at;
  }
  return list;
}

}  // namespace ntpq
