// The null-modem relay between two ptys.
#include "sim/serial/serial_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace sim {

namespace {

constexpr int kPollMs = 100;

// Moves what is waiting on `from` to `to`; false when `from` has gone. A
// read of 0 bytes is an empty line, not a hang-up: a port set to return at
// once (minimum count and time 0) reads so; a side whose process ended
// shows a hang-up to poll, or EIO.
bool Pass(int from, int to, unsigned long long* count) {
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(from, buf, sizeof(buf));
    if (n == 0) return true;
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    *count += static_cast<unsigned long long>(n);
    for (ssize_t done = 0; done < n;) {
      const ssize_t put = ::write(to, buf + done, static_cast<size_t>(n - done));
      if (put > 0) {
        done += put;
      } else if (put < 0 && errno == EAGAIN) {
        pollfd p{to, POLLOUT, 0};
        ::poll(&p, 1, kPollMs);
      } else if (put < 0 && errno != EINTR) {
        return false;  // the receiving side has gone
      }
    }
  }
}

int OpenSide(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // The ports set their own lines; the cable passes bytes as they come.
  struct termios tio {};
  if (tcgetattr(fd, &tio) == 0 && (tio.c_lflag & (ICANON | ECHO)) != 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

}  // namespace

RelayEnd RunSerialRelay(const std::string& a, const std::string& b, int max_seconds,
                        const volatile std::sig_atomic_t* stop, RelayCounts* counts) {
  const int fa = OpenSide(a);
  const int fb = fa >= 0 ? OpenSide(b) : -1;
  if (fb < 0) {
    if (fa >= 0) ::close(fa);
    return RelayEnd::kCannotOpen;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds);
  RelayEnd result = RelayEnd::kTimeBound;
  while (std::chrono::steady_clock::now() < end) {
    if (stop != nullptr && *stop != 0) {
      result = RelayEnd::kStopped;
      break;
    }
    pollfd fds[2] = {{fa, POLLIN, 0}, {fb, POLLIN, 0}};
    if (::poll(fds, 2, kPollMs) < 0 && errno != EINTR) {
      result = RelayEnd::kSideGone;
      break;
    }
    // A side whose device process has ended reports a hang-up (or EIO).
    if ((fds[0].revents & POLLHUP) != 0 || (fds[1].revents & POLLHUP) != 0 ||
        !Pass(fa, fb, &counts->a_to_b) || !Pass(fb, fa, &counts->b_to_a)) {
      result = RelayEnd::kSideGone;
      break;
    }
  }
  ::close(fa);
  ::close(fb);
  return result;
}

const char* RelayEndText(RelayEnd end) {
  switch (end) {
    case RelayEnd::kSideGone: return "a side has gone";
    case RelayEnd::kStopped: return "stopped";
    case RelayEnd::kTimeBound: return "time bound reached";
    case RelayEnd::kCannotOpen: return "cannot open a side";
  }
  return "?";
}

}  // namespace sim
