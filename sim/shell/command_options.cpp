// Flag parsing of the emulated commands.
#include "sim/shell/command_options.h"

namespace sim {

bool ParseOptions(const std::vector<std::string>& args, const std::string& known,
                  CommandOptions* options, char* bad_flag) {
  bool flags_done = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only "--" ends flag parsing; a lone "-" is an operand.
    if (!flags_done && arg == "--") {
      flags_done = true;
    } else if (!flags_done && arg.size() > 1 && arg[0] == '-') {
      for (size_t k = 1; k < arg.size(); ++k) {
        if (known.find(arg[k]) == std::string::npos) {
          *bad_flag = arg[k];
          return false;
        }
        options->flags.insert(arg[k]);
      }
    } else {
      options->operands.push_back(arg);
    }
  }
  return true;
}

}  // namespace sim
