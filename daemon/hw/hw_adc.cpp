// A/D converter access.
#include "daemon/hw/hw_adc.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/io.h"
#include "src/orblog/orb_log.h"

int ReadADC(const char* path) {
  int fd = plat::Open(path, O_RDONLY);
  if (fd < 0) {
    int error = errno;
    perror(" ReadADC open");
    PrintLogMsgF(LOG_TYPE_ERROR, "ReadADC open(%s) %i", path, error);
    return -1;
  }
  uint8_t bytes[2] = {};
  // A failed or short read leaves the zero-initialised bytes in place, so the result is then 0 or
  // only the low byte.
  if (plat::Read(fd, bytes, sizeof bytes) < 0) {
    PrintLogMsgF(LOG_TYPE_ERROR, "ReadADC read(%s) %i", path, errno);
  }
  if (plat::Close(fd) != 0) {
    PrintLogMsgF(LOG_TYPE_ERROR, "ReadADC close(%s) %i", path, errno);
  }
  // Low byte first: bytes 0x34, 0x02 give 0x0234 = 564.
  return bytes[0] | bytes[1] << 8;
}
