// Log lines of the device's NTP programs.
#include "sim/ntp/service_log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

#include "sim/clock/clock_state.h"

namespace sim {

void NtpServiceLog(const std::string& root, int64_t device_ns, const char* program,
                   const std::string& text) {
  // FloorDiv rounds negative times down: -1 ns is second -1, stamped 1969-12-31T23:59:59.
  time_t seconds = static_cast<time_t>(FloorDiv(device_ns, kNsPerSec));
  tm parts{};
  gmtime_r(&seconds, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &parts);
  std::string line = std::string(stamp) + " " + program + "[" + std::to_string(::getpid()) +
                     "]: " + text + "\n";
  // The file is opened for each line with O_APPEND, so each write lands at the file's end; when
  // the file cannot be opened, the line is dropped.
  int fd = ::open((root + kNtpdLog).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

}  // namespace sim
