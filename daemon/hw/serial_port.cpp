// The serial ports' open, line format and read.
#include "daemon/hw/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>

#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

struct tstBaudSpeed {
  int baud;
  speed_t speed;
};

// The table's order gives the UART_Mode speed codes: code 1 is 600 baud and code 7 is 38400.
constexpr tstBaudSpeed kBaudSpeeds[] = {{600, B600},     {1200, B1200},   {2400, B2400},
                                        {4800, B4800},   {9600, B9600},   {19200, B19200},
                                        {38400, B38400}};

// The "UART_Mode" speed codes 1-7 in order of the table above.
constexpr uint8_t kUartSpeedCodes = 7;

}  // namespace

int OpenSerial(const char* path) {
  // O_NONBLOCK lets reads return at once, and O_NOCTTY keeps the port from becoming the
  // controlling terminal. Returns the descriptor or -1.
  int fd = plat::Open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) perror("OpenSerial:");
  return fd;
}

speed_t SerialSpeedOfBaud(int baud) {
  for (const tstBaudSpeed& entry : kBaudSpeeds) {
    if (entry.baud == baud) return entry.speed;
  }
  // A baud rate not in the table, such as 115200, gives 300 baud.
  return B300;
}

tstSerialFormat SerialFormatOfUartMode(uint8_t uart_mode, uint8_t com_mode) {
  tstSerialFormat format{};
  // 0x55 decodes as code 5 (9600), bit 4 set (8 data bits), bit 5 clear (one stop bit), top bits
  // 01 (even parity). Codes 0 and 8-15 give 300 baud, and top bits 11 give no parity.
  const uint8_t code = uart_mode & 0x0F;
  format.speed = code >= 1 && code <= kUartSpeedCodes ? kBaudSpeeds[code - 1].speed : B300;
  format.data_bits = (uart_mode & 0x10) != 0 ? 8 : 7;
  format.two_stop = (uart_mode & 0x20) != 0;
  const uint8_t parity = static_cast<uint8_t>(uart_mode >> 6);
  format.parity = parity == 1 ? eSerialParity::kEven
                  : parity == 2 ? eSerialParity::kOdd
                                : eSerialParity::kNone;
  // The receiver is enabled only for com_mode 2 or 3.
  format.receiver = com_mode == 2 || com_mode == 3;
  return format;
}

int ApplySerialFormat(int fd, const tstSerialFormat& format) {
  struct termios tio {};
  tio.c_iflag = IGNPAR;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  // CLOCAL ignores the modem control lines, and character size 7 or 8 comes from data_bits.
  tio.c_cflag = CLOCAL | (format.data_bits == 7 ? CS7 : CS8);
  if (format.receiver) tio.c_cflag |= CREAD;
  if (format.two_stop) tio.c_cflag |= CSTOPB;
  if (format.parity != eSerialParity::kNone) tio.c_cflag |= PARENB;
  if (format.parity == eSerialParity::kOdd) tio.c_cflag |= PARODD;
  cfsetispeed(&tio, format.speed);
  cfsetospeed(&tio, format.speed);
  // VMIN and VTIME both 0 make a read return whatever is waiting, possibly nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  // Stale input is flushed before the new settings apply; a failed flush skips TCSETS.
  if (plat::Ioctl(fd, TCFLSH, static_cast<uintptr_t>(TCIFLUSH)) != 0) return -1;
  return plat::Ioctl(fd, TCSETS, &tio) == 0 ? 0 : -1;
}

int SetSerial(int fd, uint8_t uart_mode, uint8_t com_mode) {
  return ApplySerialFormat(fd, SerialFormatOfUartMode(uart_mode, com_mode));
}

// Any bits value other than 7 gives 8. Any parity other than 1 or 2 gives none. Only stop 2 gives
// two stop bits, and the receiver is always on.
int SetSerial(int fd, int baud, int bits, int parity, int stop) {
  tstSerialFormat format{};
  format.speed = SerialSpeedOfBaud(baud);
  format.data_bits = bits == 7 ? 7 : 8;
  format.parity = parity == 1 ? eSerialParity::kEven
                  : parity == 2 ? eSerialParity::kOdd
                                : eSerialParity::kNone;
  format.two_stop = stop == 2;
  format.receiver = true;
  return ApplySerialFormat(fd, format);
}

int ReadSerialData(int fd, uint8_t* buf) {
  // buf must hold kSerialReadMax bytes.
  ssize_t n = plat::Read(fd, buf, kSerialReadMax);
  if (n >= 0) return static_cast<int>(n);
  // No data waiting returns 0, the same as an empty read, so callers cannot tell the two apart.
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  perror("ReadSerialData");
  PrintLogMsg(LOG_TYPE_ERROR, "ReadSerialData: error while read, except for no new data");
  return -1;
}
