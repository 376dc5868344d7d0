/*
 * Simulates a watchdog whose whole state sits in one shared state record, so every process of the
 * board sees the same timer. Each entry point (open, write, ioctl, status) takes the record's
 * exclusive lock. It first records any pending expiry against the old timeout and feed time, then
 * changes the record, which is written back when the lock object goes out of scope. An expiry is
 * only noticed at these calls.
 */
#include "sim/board/watchdog.h"

#include <linux/watchdog.h>
#include <time.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "sim/clock/clock_state.h"
#include "sim/board/board_state.h"

namespace sim {

namespace {

const char kWatchdogState[] = "watchdog.state";

struct WatchdogState {
  uint8_t armed = 0;
  uint8_t expiry_recorded = 0;  // for the current period since the last feed
  uint8_t reserved[2] = {};
  int32_t timeout = kWatchdogDefaultTimeout;
  int64_t last_feed_ns = 0;  // true time (TrueNow)
  uint32_t feeds = 0;
  uint32_t expiries = 0;
};

int64_t Now() { return TrueNow(); }

int64_t SinceFeed(const WatchdogState& s, int64_t now) {
  // A feed "in the future": the host clock was set back; count it as long ago.
  return now >= s.last_feed_ns ? now - s.last_feed_ns : std::numeric_limits<int64_t>::max();
}

// The comparison is strictly greater: with a 60 s timeout, a feed exactly 60 s ago is not yet
// overdue. A feed time after now yields the maximum span, so it is always overdue while armed.
bool Overdue(const WatchdogState& s, int64_t now) {
  return s.armed && SinceFeed(s, now) > static_cast<int64_t>(s.timeout) * kNsPerSec;
}

void CheckExpiry(const Board& board, WatchdogState& s, int64_t now) {
  // expiry_recorded makes each period count once. A second check in the same overdue stretch adds
  // nothing until Restart clears the flag.
  if (!Overdue(s, now) || s.expiry_recorded) return;
  s.expiry_recorded = 1;
  ++s.expiries;
  int64_t since = SinceFeed(s, now);
  char text[96];
  if (since == std::numeric_limits<int64_t>::max()) {
    std::snprintf(text, sizeof(text), "watchdog expired: timeout %" PRId32 " s, last feed unknown",
                  s.timeout);
  } else {
    std::snprintf(text, sizeof(text), "watchdog expired: timeout %" PRId32 " s, last feed %.1f s ago",
                  s.timeout, static_cast<double>(since) / kNsPerSec);
  }
  board.Event(text);
}

void Restart(WatchdogState& s, int64_t now) {
  s.last_feed_ns = now;
  s.expiry_recorded = 0;
}

class WatchdogDevice : public Device {
 public:
  explicit WatchdogDevice(const Board& board) : board_(board) {}

  ssize_t Write(const void* buf, size_t n) override {
    (void)buf;
    if (n > 0) Feed();
    return static_cast<ssize_t>(n);
  }

  int Ioctl(unsigned long request, uintptr_t arg) override {
    int* value = reinterpret_cast<int*>(arg);
    switch (request) {
      case WDIOC_KEEPALIVE:
        Feed();
        return 0;
      case WDIOC_SETTIMEOUT:
        if (value == nullptr) return Fail(EFAULT);
        if (*value < 1 || *value > kWatchdogMaxTimeout) return Fail(EINVAL);
        {
          LockedState<WatchdogState> state(board_, kWatchdogState);
          int64_t now = Now();
          // Checking before the change judges the ended period by the timeout it ran under. For
          // example, 50 s since the feed, with an old timeout of 60 s and a new one of 10 s,
          // records no expiry.
          CheckExpiry(board_, *state, now);
          state->timeout = *value;
          Restart(*state, now);
        }
        return 0;
      case WDIOC_GETTIMEOUT:
        if (value == nullptr) return Fail(EFAULT);
        {
          LockedState<WatchdogState> state(board_, kWatchdogState);
          CheckExpiry(board_, *state, Now());
          *value = state->timeout;
        }
        return 0;
      case WDIOC_SETOPTIONS:
        if (value == nullptr) return Fail(EFAULT);
        {
          LockedState<WatchdogState> state(board_, kWatchdogState);
          int64_t now = Now();
          CheckExpiry(board_, *state, now);
          // Both bits may be set in one call: disable is applied first, and enable then re-arms
          // with a fresh timer. Disabling alone keeps the old feed time.
          if (*value & WDIOS_DISABLECARD) state->armed = 0;
          if (*value & WDIOS_ENABLECARD) {
            state->armed = 1;
            Restart(*state, now);
          }
        }
        return 0;
      case WDIOC_GETSUPPORT: {
        auto* info = reinterpret_cast<watchdog_info*>(arg);
        if (info == nullptr) return Fail(EFAULT);
        std::memset(info, 0, sizeof(*info));
        info->options = WDIOF_SETTIMEOUT | WDIOF_KEEPALIVEPING;
        std::snprintf(reinterpret_cast<char*>(info->identity), sizeof(info->identity), "board watchdog");
        return 0;
      }
      default:
        return Fail(ENOTTY);
    }
  }

 private:
  static int Fail(int error) {
    errno = error;
    return -1;
  }

  void Feed() {
    LockedState<WatchdogState> state(board_, kWatchdogState);
    int64_t now = Now();
    CheckExpiry(board_, *state, now);
    Restart(*state, now);
    ++state->feeds;
  }

  Board board_;
};

}  // namespace

WatchdogInfo WatchdogStatus(const Board& board) {
  LockedState<WatchdogState> state(board, kWatchdogState);
  int64_t now = Now();
  CheckExpiry(board, *state, now);
  WatchdogInfo info;
  info.armed = state->armed != 0;
  info.timeout = state->timeout;
  int64_t since = SinceFeed(*state, now);
  // -1 marks a feed time later than now (the host clock was set back), for which no span is known.
  info.seconds_since_feed =
      since == std::numeric_limits<int64_t>::max() ? -1.0 : static_cast<double>(since) / kNsPerSec;
  info.feeds = state->feeds;
  info.expiries = state->expiries;
  info.overdue = Overdue(*state, now);
  return info;
}

std::unique_ptr<Device> OpenWatchdog(const Board& board, int* error) {
  *error = 0;
  LockedState<WatchdogState> state(board, kWatchdogState);
  // Without an opened and locked state file, the open fails with EIO and no device is returned.
  if (!state.ok()) {
    *error = EIO;
    return nullptr;
  }
  int64_t now = Now();
  // Runs before arming: a disarmed record is never overdue, so reopening a stopped watchdog
  // records no expiry for its stale feed time.
  CheckExpiry(board, *state, now);
  // Opening starts the watchdog; on a running one it restarts the timer.
  state->armed = 1;
  Restart(*state, now);
  return std::make_unique<WatchdogDevice>(board);
}

}  // namespace sim
