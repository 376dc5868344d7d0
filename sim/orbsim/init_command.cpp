// orbsim init: lays out a fresh device root.
#include <cstdio>

#include "sim/orbsim/orbsim_commands.h"
#include "install/install_data.h"
#include "sim/ntp/install_programs.h"
#include "sim/root/root_init.h"

namespace orbsim {

// Takes one root directory, --article of 1 to 8 characters and --mac-suffix. A second positional
// argument is rejected. The root, the device data and the NTP programs are then installed in that
// order, and the first failure returns kFailed.
int Init(const Args& args) {
  sim::RootOptions options;
  std::string root;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--article" && i + 1 < args.size()) {
      options.article_number = args[++i];
      if (options.article_number.empty() || options.article_number.size() > 8) {
        return UsageError("--article takes up to 8 characters");
      }
    } else if (args[i] == "--mac-suffix" && i + 1 < args.size()) {
      long long suffix = 0;
      std::string hex = args[++i];
      // The prefix is stripped to count the digits and added back so ParseInt reads hex: "0x1A2B"
      // counts as four digits and parses to 6699, while "12" parses as 0x12, that is 18. A bare
      // "0x" is rejected as empty.
      if (hex.compare(0, 2, "0x") == 0 || hex.compare(0, 2, "0X") == 0) hex = hex.substr(2);
      if (hex.empty() || hex.size() > 6 || !ParseInt("0x" + hex, 0, 0xFFFFFF, &suffix)) {
        return UsageError("--mac-suffix takes up to 6 hex digits");
      }
      options.mac_suffix = static_cast<unsigned>(suffix);
    } else if (root.empty() && !args[i].empty() && args[i][0] != '-') {
      root = args[i];
    } else {
      return UsageError("init: unexpected argument '" + args[i] + "'");
    }
  }
  if (root.empty()) return UsageError("init needs a root directory");
  if (sim::InitRoot(root, options) != 0) return kFailed;
  // The article number selects the variant, as the daemon does at start.
  bool orb_variant = options.article_number.compare(0, 6, "350412") == 0;
  if (install::InstallDeviceData(root, orb_variant) != 0) return kFailed;
  if (sim::InstallNtpPrograms(root) != 0) return kFailed;
  std::printf("device root %s initialised\n", root.c_str());
  return kOk;
}

}  // namespace orbsim
