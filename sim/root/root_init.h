// Lays out a fresh device root: the device's directory tree, the board's
// state and the installation data (what `orbsim init` does).
#pragma once

#include <string>

namespace sim {

struct RootOptions {
  // Article number in the production data; "350412" selects the ORB variant.
  std::string article_number = "35041200";
  // Last three bytes of the MAC address (the first three are the maker's).
  unsigned mac_suffix = 0x000001;
};

// Returns 0, or -1 with a message on stderr. A root that exists and is not empty is refused.
int InitRoot(const std::string& root, const RootOptions& options = RootOptions());

}  // namespace sim
