// The real-time clock chip on the I2C bus (slave 0x68). It always holds UTC
// in BCD registers:
//   0 seconds (bit 7: oscillator stop)   4 day of month
//   1 minutes (bit 7: oscillator fail)   5 month 1-12
//   2 hours, 24-hour                     6 year within 2000-2099
//   3 day of week (written 0)            7 control (bit 7 output, bits 0-5 calibration)
#pragma once

#include <sys/time.h>
#include <time.h>

#include <cstdint>

constexpr uint8_t kRtcSlave = 0x68;
constexpr int kRtcRegSeconds = 0;
constexpr int kRtcRegMinutes = 1;
constexpr int kRtcRegControl = 7;
constexpr unsigned kRtcRegCount = 8;
constexpr uint8_t kRtcStopBit = 0x80;         // register 0
constexpr uint8_t kRtcOscFailBit = 0x80;      // register 1
constexpr uint8_t kRtcOutputBit = 0x80;       // register 7
constexpr uint8_t kRtcCalibrationMask = 0x3F;  // register 7
// 2000-01-01 00:00:00 UTC, the time a disturbed RTC is set back to.
constexpr time_t kRtcDefaultTime = 946684800;

// `len` registers from `reg`: one combined transfer. 0 or -1.
int RTCRead(int reg, int len, void* data);
// Register number and `len` data bytes in one plain write. 0 or -1.
int RTCWrite(int reg, int len, const void* data);

// Sets the RTC to `t` (seconds since 1970, UTC). 0 or -1.
int RTCWriteTime(time_t t);
// Clears the control register; if the oscillator flags stay set, sets the
// time to `t` and restarts the oscillator. 0 or -1.
int InitRTC(time_t t);
// The RTC's time as read (seconds since 1970). A chip with its flags or its
// calibration disturbed is re-initialised to 2000-01-01 afterwards, but the
// time returned is the one read before. 0 or -1.
int RTCReadTime(time_t* t);
// Measures the system time at the RTC's next seconds edge: `diff` is that
// system time minus the RTC's seconds (microseconds normalised to 0..999999),
// `rtc_seconds` the RTC time. 0, or -1 with `diff` 0.
int RTCReadTimeDiff(timeval& diff, time_t& rtc_seconds);

// BCD conversion of the register values (no range check).
uint8_t ToBCD(int value);
int FromBCD(uint8_t bcd);
// Registers 0-6 for `t` broken down as UTC, flag bits 0.
void EncodeRTCTime(time_t t, uint8_t* regs);
// Seconds since 1970 from registers 0-6 (flag bits ignored); false when a
// field is out of range.
bool DecodeRTCTime(const uint8_t* regs, time_t* t);
