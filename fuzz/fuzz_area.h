// The Shared data area of a fuzz target (poConfigData), for parsers that
// store what they read into it. Its System V keys are ORB_SHM_KEY and
// ORB_SEM_KEY when set (scripts/fuzz.sh sets keys of its own and removes
// what is left under them after a crash), else keys free on this host. The
// area is removed when the process ends normally.
#pragma once

namespace fuzz {

// Creates the area on the first call; a failure ends the process.
void CreateArea();

}  // namespace fuzz
