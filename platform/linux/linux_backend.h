// The parts of the Linux backend.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"

namespace plat {

std::unique_ptr<Io> MakeLinuxIo();
std::unique_ptr<Clock> MakeLinuxClock();
std::unique_ptr<Commands> MakeLinuxCommands();

}  // namespace plat
