// The serial ports: the time lines' ports ("/dev/ttyAPP3", "/dev/ttyAPP1")
// and the redundancy link ("/dev/ttyS0"). Settings go through the platform
// layer's termios requests, so the simulated board sees what the device asks.
#pragma once

#include <termios.h>

#include <cstdint>

// Opens the port read/write, without a controlling terminal, non-blocking.
// The descriptor, or -1 after perror "OpenSerial:".
int OpenSerial(const char* path);

// A time line's character format from its "UART_Mode" byte: bits 0-3 the
// speed (1 600 ... 7 38400, other 300), bit 4 eight data bits (else seven),
// bit 5 two stop bits, bits 7-6 01 even, 10 odd parity (00, 11 none). The
// receiver is on only in communication modes 2 and 3. 0 or -1.
int SetSerial(int fd, uint8_t uart_mode, uint8_t com_mode);

// The redundancy link's format: baud 600..38400 (others 300), 7 or else 8
// data bits, parity 0 none, 1 even, 2 odd, stop 2 for two stop bits. The
// receiver is on. 0 or -1.
int SetSerial(int fd, int baud, int bits, int parity, int stop);

// Reads what has arrived, up to kSerialReadMax bytes, into buf: the count,
// 0 (nothing there, silent) or -1 (reported).
constexpr int kSerialReadMax = 100;
int ReadSerialData(int fd, uint8_t* buf);

// The parts of a line format, and the speed constant of a baud rate of the
// redundancy table (300 for a rate it does not hold).
enum class eSerialParity : uint8_t { kNone, kEven, kOdd };
struct tstSerialFormat {
  speed_t speed;
  uint8_t data_bits;  // 7 or 8
  eSerialParity parity;
  bool two_stop;
  bool receiver;
};
speed_t SerialSpeedOfBaud(int baud);
// The format a "UART_Mode" byte and communication mode stand for.
tstSerialFormat SerialFormatOfUartMode(uint8_t uart_mode, uint8_t com_mode);
// Raw line, parity errors ignored, reads return at once; flushes pending
// input, then applies the format at once. 0 or -1.
int ApplySerialFormat(int fd, const tstSerialFormat& format);
