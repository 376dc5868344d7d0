// A null-modem cable between two serial ports' other sides: what one side
// sends the other receives, both ways, until one side goes away (its pty is
// closed: the device's process ended), the stop flag is raised or the time
// bound has passed.
#pragma once

#include <csignal>
#include <string>

namespace sim {

enum class RelayEnd { kSideGone, kStopped, kTimeBound, kCannotOpen };

struct RelayCounts {
  unsigned long long a_to_b = 0;
  unsigned long long b_to_a = 0;
};

// Joins the ptys at the two paths (/dev/pts/N). `stop` is polled between
// waits (a signal handler may set it); `max_seconds` bounds the run.
RelayEnd RunSerialRelay(const std::string& a, const std::string& b, int max_seconds,
                        const volatile std::sig_atomic_t* stop, RelayCounts* counts);

const char* RelayEndText(RelayEnd end);

}  // namespace sim
