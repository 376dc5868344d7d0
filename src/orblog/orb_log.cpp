// The log of the daemon. Every thread (and the signal handler) logs through
// PrintLogMsg, so it takes no lock: the line is built on the stack, printed
// to standard output with one call and appended to the log file with one
// write on a descriptor opened with O_APPEND, which keeps lines of different
// threads whole.
#include "src/orblog/orb_log.h"

#include <fcntl.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/io.h"

namespace {

constexpr const char* kLogFile = "/var/log/orb.log";
constexpr int kMaxTextLen = 63;

const char* LineFormat(int type) {
  switch (type) {
    case LOG_TYPE_ERROR:
      return "orb7710 %02d:%02d:%02d %02d.%02d.%02d ERROR: %s\n";
    case LOG_TYPE_INFO:
      return "orb7710 %02d:%02d:%02d %02d.%02d.%02d INFO:  %s\n";
    default:
      return "orb7710 %02d:%02d:%02d %02d.%02d.%02d UNKNOWN: %s\n";
  }
}

}  // namespace

void PrintLogMsg(int type, const char* message) {
  char text[kMaxTextLen + 1];
  std::snprintf(text, sizeof(text), "%s", message != nullptr ? message : "");

  timeval now{};
  plat::GetTimeOfDay(&now);
  const time_t seconds = now.tv_sec;
  tm utc{};
  gmtime_r(&seconds, &utc);

  // Years from 2000 on have two digits.
  char line[160];
  const int len = std::snprintf(line, sizeof(line), LineFormat(type), utc.tm_hour, utc.tm_min,
                                utc.tm_sec, utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100, text);
  if (len <= 0) return;
  const size_t line_len =
      static_cast<size_t>(len) < sizeof(line) ? static_cast<size_t>(len) : sizeof(line) - 1;

  std::fwrite(line, 1, line_len, stdout);
  std::fflush(stdout);

  // Readable by all, written by the daemon only.
  const int fd = plat::Open(kLogFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) {
    std::perror("PrintLogMsg open");
    return;
  }
  (void)plat::Write(fd, line, line_len);
  plat::Close(fd);
}

void PrintLogMsgF(int type, const char* format, ...) {
  // Only the first 63 characters are kept; the buffer leaves room for them.
  char text[kMaxTextLen + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  PrintLogMsg(type, text);
}
