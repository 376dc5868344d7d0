// Commands on the target: the shell.
#include <cstdlib>

#include "platform/linux/linux_backend.h"

namespace plat {
namespace {

class LinuxCommands : public Commands {
 public:
  int Run(const char* command) override { return std::system(command); }
  int RunDetachedChild(const char* command) override { return std::system(command); }
};

}  // namespace

std::unique_ptr<Commands> MakeLinuxCommands() { return std::make_unique<LinuxCommands>(); }

}  // namespace plat
