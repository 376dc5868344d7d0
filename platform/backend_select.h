// The backend a program starts with. Each build compiles one choice:
// backend_select_host.cpp (the simulated board under ORB_ROOT, else the
// board's kernel) or backend_select_appliance.cpp (the board's kernel only,
// so that a stray ORB_ROOT on the device cannot make it simulate).
#pragma once

#include <memory>

#include "platform/backend.h"

namespace plat {

// The main module of the board: present on the target only.
constexpr const char* kBoardMarker = "/lib/modules/orb7710mod.ko";

// The backend for this process, or null (with a message on stderr) when
// there is none to run on.
std::unique_ptr<Backend> SelectBackend();

}  // namespace plat
