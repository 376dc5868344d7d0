// The platform backend of the simulated board.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace sim {

std::unique_ptr<plat::Backend> MakeSimBackend(const std::string& root);

}  // namespace sim
