// Backend choice of the appliance build: the board's kernel, whatever the
// environment says; this build holds no simulated board. Without the board
// (the program started on another machine) there is nothing to run on.
#include <unistd.h>

#include <cstdio>

#include "platform/backend_select.h"

namespace plat {

std::unique_ptr<Backend> SelectBackend() {
  if (::access(kBoardMarker, F_OK) == 0) return MakeLinuxBackend();
  std::fprintf(stderr, "No board found.\n");
  return nullptr;
}

}  // namespace plat
