// The board's hardware watchdog "/dev/watchdog". Opening starts it; every
// write and WDIOC_KEEPALIVE restart its timer, WDIOC_SETTIMEOUT sets the time
// (and restarts the timer). Closing does not stop it. An expiry is recorded
// (count and board event) as soon as the device is opened, fed or queried after
// the timeout has passed.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board/board.h"
#include "sim/board/device.h"

namespace sim {

constexpr int kWatchdogDefaultTimeout = 60;
constexpr int kWatchdogMaxTimeout = 3600;

struct WatchdogInfo {
  bool armed = false;
  int timeout = 0;                  // seconds
  double seconds_since_feed = 0.0;  // since the last restart of the timer
  uint32_t feeds = 0;
  uint32_t expiries = 0;
  bool overdue = false;  // armed and the timeout has passed
};
// Also records an expiry that has not been recorded yet.
WatchdogInfo WatchdogStatus(const Board& board);

std::unique_ptr<Device> OpenWatchdog(const Board& board, int* error);

}  // namespace sim
