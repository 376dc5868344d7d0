// How many forks lie between the process that started the program and this
// one. Per-process resources that a child must not share with its parent
// (locks of an open file description, an inotify queue) note the generation
// they were made in and make their own when it changed.
#pragma once

namespace sim {

unsigned ForkGeneration();

}  // namespace sim
