// Backend choice of the host build: the simulated board wherever ORB_ROOT
// names a device root, the board's kernel on the target, and nothing on a
// machine that has neither (a development host must never act on its own
// hardware by mistake).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backend_select.h"
#include "sim/root/sim_backend.h"

namespace plat {

std::unique_ptr<Backend> SelectBackend() {
  const char* root = std::getenv("ORB_ROOT");
  if (root != nullptr && root[0] != '\0') return sim::MakeSimBackend(root);
  if (::access(kBoardMarker, F_OK) == 0) return MakeLinuxBackend();
  std::fprintf(stderr,
               "No board found and ORB_ROOT is not set.\n"
               "Lay out a simulated device with 'orbsim init DIR' and set ORB_ROOT=DIR.\n");
  return nullptr;
}

}  // namespace plat
