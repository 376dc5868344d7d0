// The SINEC H1 driver's operations.
#include "daemon/outputs/sinec_driver.h"

#include <cstdio>
#include <cstring>

#include "platform/io.h"

namespace {

void Request(int fd, unsigned long request, int32_t value, const char* szError) {
  // The value is sign-extended before it becomes the ioctl argument, so −1 is passed with all bits
  // set.
  const uintptr_t arg = static_cast<uintptr_t>(static_cast<intptr_t>(value));
  // A failure is only reported; the caller gets no result and carries on.
  if (plat::Ioctl(fd, request, arg) < 0) std::perror(szError);
}

}  // namespace

void EnableSINEC(int fd, int32_t mask) { Request(fd, SINEC_REQ_ENABLE, mask, "EnableSINEC ioctl"); }
void DisableSINEC(int fd) { Request(fd, SINEC_REQ_ENABLE, 0, "DisableSINEC ioctl"); }
void WriteSINECOffset(int fd, int32_t offset) {
  Request(fd, SINEC_REQ_OFFSET, offset, "WriteSINECOffset ioctl");
}
void WriteSINECState(int fd, int32_t state) {
  Request(fd, SINEC_REQ_STATE, state, "WriteSINECState ioctl");
}
void WriteSINECInterval(int fd, int32_t interval) {
  Request(fd, SINEC_REQ_INTERVAL, interval, "WriteSINECInterval ioctl");
}

int ReadSINECTele(int fd, tstSinecBuf* buf) {
  // The buffer is cleared and its first word set to −1 before the read, so bytes the read leaves
  // unfilled have known values. A read of zero bytes and an error both give −1.
  std::memset(buf, 0, sizeof *buf);
  buf->lFirst = -1;
  const ssize_t n = plat::Read(fd, buf, sizeof *buf);
  return n > 0 ? static_cast<int>(n) : -1;
}
