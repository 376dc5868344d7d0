// The hardware watchdog.
#include "daemon/core/watchdog.h"

#include <fcntl.h>
#include <linux/watchdog.h>

#include <cstdio>

#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// StopWD sets this long timeout instead of disarming, so the watchdog keeps running.
constexpr int kStopTimeout = 255;

int SetTimeout(int fd, int seconds) { return plat::Ioctl(fd, WDIOC_SETTIMEOUT, &seconds); }

}  // namespace

int StartWD(int fd, int seconds) {
  // fd 0 means not yet open; any other descriptor is reused and only its timeout changes.
  if (fd == 0) {
    fd = plat::Open(WATCHDOG_DEVICE, O_WRONLY);
    if (fd < 0) {
      std::perror("StartWD open");
      PrintLogMsg(LOG_TYPE_ERROR, "StartWD: Can't open watchdog");
      return -1;
    }
  }
  if (SetTimeout(fd, seconds) != 0) std::perror("StartWD ioctl");
  return fd;
}

void ClearWD(int fd) {
  const char zero = 0;
  // Each write to the device feeds it; one zero byte is sent.
  if (plat::Write(fd, &zero, 1) != 1) std::perror("ClearWD write");
}

void StopWD(int fd) {
  if (SetTimeout(fd, kStopTimeout) != 0) std::perror("StopWD ioctl");
  if (plat::Close(fd) != 0) std::perror("StopWD close");
}
