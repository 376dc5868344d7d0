// The operations of the SINEC H1 driver "/dev/sinec" (SINEC_DEVICE). Each is
// one ioctl on the open device; a failure is reported with perror (the
// operation's name followed by " ioctl") and otherwise ignored.
#pragma once

#include <cstdint>

constexpr const char* SINEC_DEVICE = "/dev/sinec";

// Request numbers of the driver.
constexpr unsigned long SINEC_REQ_ENABLE = 1;    // port mask, 0 disables
constexpr unsigned long SINEC_REQ_OFFSET = 3;    // offset of local time from UTC, s
constexpr unsigned long SINEC_REQ_STATE = 4;     // state word of the telegrams
constexpr unsigned long SINEC_REQ_INTERVAL = 5;  // send interval, s

// Port mask of the driver: bit 0 eth0, bit 1 eth1 as master (sending); the
// same bits shifted left by 2 as listening slave.
constexpr int SINEC_SLAVE_SHIFT = 2;

// One received telegram: up to 44 bytes, the first 32-bit word preset to -1.
constexpr int SINEC_TELE_MAX = 44;
struct tstSinecBuf {
  int32_t lFirst;
  uint8_t abyRest[SINEC_TELE_MAX - 4];
};

void EnableSINEC(int fd, int32_t mask);
void DisableSINEC(int fd);
void WriteSINECOffset(int fd, int32_t offset);
void WriteSINECState(int fd, int32_t state);
void WriteSINECInterval(int fd, int32_t interval);
// Byte count of the telegram read into *buf, or -1 when nothing was received.
int ReadSINECTele(int fd, tstSinecBuf* buf);
