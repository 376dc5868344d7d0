// Options of the emulated commands: clusters of single-letter flags ("-rf")
// before the operands, "--" ending them.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace sim {

struct CommandOptions {
  std::set<char> flags;
  std::vector<std::string> operands;
  bool Has(char flag) const { return flags.count(flag) != 0; }
};

// Parses args[1..]; false for a flag not in `known`.
bool ParseOptions(const std::vector<std::string>& args, const std::string& known,
                  CommandOptions* options, char* bad_flag);

}  // namespace sim
