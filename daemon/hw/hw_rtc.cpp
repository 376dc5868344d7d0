// Real-time clock chip access.
#include "daemon/hw/hw_rtc.h"

#include <cstdio>

#include "daemon/hw/hw_i2c.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

// The RTC has a single slave, so the address is ignored.
uint8_t RtcSlave(unsigned) { return kRtcSlave; }

const I2CRegisterDevice kRtc = {RtcSlave, 1, "RTCRead:  ioctl I2C_RDWR", "RTCWrite: write",
                                "RTCRead:  ioctl I2C_RDWR", "RTCWrite: no I2CHandle"};

// Days since 1970-01-01 of a proleptic Gregorian date; days beyond the
// month's end carry into the next month.
int64_t DaysFromCivil(int y, int m, int d) {
  // The year is taken to start in March, so January and February count in the year before. For
  // 2000-01-01: y 1999, era 4, yoe 399, doy 306, doe 146037; 4 * 146097 + 146037 - 719468 gives
  // 10957 days, and 10957 * 86400 = 946684800, which is kRtcDefaultTime.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int64_t>(era) * 146097 + doe - 719468;
}

int WriteRegister(int reg, uint8_t value) { return RTCWrite(reg, 1, &value); }

int64_t ElapsedUs(const timeval& from, const timeval& to) {
  return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000 + (to.tv_usec - from.tv_usec);
}

}  // namespace

// 59 becomes 0x59. Values of 100 or more do not fit in two digits.
uint8_t ToBCD(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

int FromBCD(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

void EncodeRTCTime(time_t t, uint8_t* regs) {
  tm parts{};
  gmtime_r(&t, &parts);
  // tm_year counts from 1900, so 2024 gives 124 and stores 24 as 0x24.
  int year = parts.tm_year >= 100 ? parts.tm_year - 100 : parts.tm_year;
  regs[0] = ToBCD(parts.tm_sec);
  regs[1] = ToBCD(parts.tm_min);
  regs[2] = ToBCD(parts.tm_hour);
  regs[3] = 0;
  regs[4] = ToBCD(parts.tm_mday);
  regs[5] = ToBCD(parts.tm_mon + 1);
  regs[6] = ToBCD(year);
}

bool DecodeRTCTime(const uint8_t* regs, time_t* t) {
  // The masks drop the flag bits and the unused high bits before conversion.
  int sec = FromBCD(regs[0] & 0x7F);
  int min = FromBCD(regs[1] & 0x7F);
  int hour = FromBCD(regs[2] & 0x3F);
  int day = FromBCD(regs[4] & 0x3F);
  int month = FromBCD(regs[5] & 0x1F);
  int year = 2000 + FromBCD(regs[6]);
  // A day of 31 in a 30-day month passes here and carries into the next month in DaysFromCivil.
  // The year is not checked.
  if (sec > 59 || min > 59 || hour > 23 || day < 1 || day > 31 || month < 1 || month > 12) {
    return false;
  }
  *t = static_cast<time_t>(DaysFromCivil(year, month, day) * 86400 + hour * 3600 + min * 60 + sec);
  return true;
}

int RTCRead(int reg, int len, void* data) {
  return I2CChunkedRead(kRtc, static_cast<unsigned>(reg), static_cast<unsigned>(len), data);
}

int RTCWrite(int reg, int len, const void* data) {
  if (I2CHandle() < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCWrite: no I2CHandle");
    return -1;
  }
  uint8_t msg[1 + kRtcRegCount];
  // This check runs before the copy so that msg, with its register byte plus 8 data bytes, never
  // overflows.
  if (len < 0 || len > static_cast<int>(kRtcRegCount)) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCWrite: write");
    return -1;
  }
  msg[0] = static_cast<uint8_t>(reg);
  for (int i = 0; i < len; ++i) msg[1 + i] = static_cast<const uint8_t*>(data)[i];
  // Bytes actually written must equal the register byte plus len; a short write counts as failure.
  if (I2CSlaveWrite(kRtcSlave, msg, 1 + len) != 1 + len) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCWrite: write");
    return -1;
  }
  return 0;
}

int RTCWriteTime(time_t t) {
  uint8_t regs[7];
  EncodeRTCTime(t, regs);
  if (RTCWrite(kRtcRegSeconds, 7, regs) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCWriteTime: RTCWrite error");
    return -1;
  }
  return 0;
}

int InitRTC(time_t t) {
  puts("InitRTC");
  if (I2CHandle() < 0 && OpenI2CBus() != 0) return -1;
  uint8_t control = 0;
  uint8_t minutes = 0;
  // Writing 0 clears the output bit and the calibration bits. If the output bit still reads set
  // afterwards, the chip goes through the full time setting below.
  if (WriteRegister(kRtcRegControl, 0) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitRTC: no access to RTC 2");
    return -1;
  }
  if (RTCRead(kRtcRegControl, 1, &control) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitRTC: no access to RTC 0");
    return -1;
  }
  if (RTCRead(kRtcRegMinutes, 1, &minutes) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitRTC: no access to RTC 1");
    return -1;
  }
  if ((control & kRtcOutputBit) == 0 && (minutes & kRtcOscFailBit) == 0) {
    PrintLogMsg(LOG_TYPE_INFO, "InitRTC: already initialized");
    return 0;
  }
  if (RTCWriteTime(t) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitRTC: no initial time set");
    return -1;
  }
  if (RTCRead(kRtcRegMinutes, 1, &minutes) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitRTC: no access to RTC 3");
    return -1;
  }
  if ((minutes & kRtcOscFailBit) == 0) return 0;
  // The oscillator failed: stop and restart it.
  if (WriteRegister(kRtcRegSeconds, kRtcStopBit) != 0 || WriteRegister(kRtcRegSeconds, 0) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "CalibrateRTC: RTCWrite error");
    return -1;
  }
  return 0;
}

int RTCReadTime(time_t* t) {
  uint8_t regs[kRtcRegCount];
  // All 8 registers come in one transfer, so the flags and the time fields belong to the same
  // reading.
  if (RTCRead(kRtcRegSeconds, kRtcRegCount, regs) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCReadTime: RTCRead error");
    return -1;
  }
  // Both checks use the registers read before, so when the flags and the calibration are both
  // disturbed, InitRTC runs twice.
  if ((regs[kRtcRegControl] & kRtcOutputBit) != 0 || (regs[kRtcRegMinutes] & kRtcOscFailBit) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCReadTime: OT or OUT set");
    InitRTC(kRtcDefaultTime);
  }
  if ((regs[kRtcRegControl] & kRtcCalibrationMask) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCReadTime: Trimm not 0");
    InitRTC(kRtcDefaultTime);
  }
  time_t value = 0;
  if (!DecodeRTCTime(regs, &value)) {
    // The year is printed as 100 plus the register value.
    printf("RTCReadTime: mktime %02d:%02d:%02d %02d.%02d.%02d  %lx\n", FromBCD(regs[2] & 0x3F),
           FromBCD(regs[1] & 0x7F), FromBCD(regs[0] & 0x7F), FromBCD(regs[4] & 0x3F),
           FromBCD(regs[5] & 0x1F), 100 + FromBCD(regs[6]), 0xFFFFFFFFul);
    return -1;
  }
  *t = value;
  return 0;
}

int RTCReadTimeDiff(timeval& diff, time_t& rtc_seconds) {
  // Zeroed first so that every failure leaves diff at 0; rtc_seconds is left unchanged on failure.
  diff.tv_sec = 0;
  diff.tv_usec = 0;
  timeval before{};
  timeval after{};
  plat::GetTimeOfDay(&after);
  const timeval start = after;
  uint8_t first = 0;
  if (RTCRead(kRtcRegSeconds, 1, &first) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "RTCReadTimeDiff: RTCRead error");
    return -1;
  }
  // Watch the seconds register for its next change; a chip that does not
  // tick within two seconds is not running.
  uint8_t current = first;
  // before is taken just ahead of each read and after just behind it, so when a read first shows
  // the new second, the edge lies between the two.
  while (current == first) {
    plat::GetTimeOfDay(&before);
    if (RTCRead(kRtcRegSeconds, 1, &current) != 0 || ElapsedUs(start, before) > 2000000) {
      PrintLogMsg(LOG_TYPE_ERROR, "RTCReadTimeDiff: RTCRead error");
      return -1;
    }
    plat::GetTimeOfDay(&after);
    plat::SleepUs(100);
  }
  // Half the duration of that read, wrapped around the second. With before.tv_usec 999900 and
  // after.tv_usec 300: (300 - 999900 + 1000000) % 1000000 = 400, half 200, and the edge is before
  // plus 200 us.
  int64_t half = ((after.tv_usec - before.tv_usec + 1000000) % 1000000) / 2;
  int64_t edge_us = static_cast<int64_t>(before.tv_sec) * 1000000 + before.tv_usec + half;

  time_t rtc = 0;
  // Read after the edge, so it gives the second that has just begun.
  if (RTCReadTime(&rtc) != 0) return -1;
  rtc_seconds = rtc;
  int64_t d = edge_us - static_cast<int64_t>(rtc) * 1000000;
  int64_t sec = d / 1000000;
  int64_t usec = d % 1000000;
  // Rounds toward minus infinity: d = -1500000 gives sec -1, usec -500000, which becomes sec -2,
  // usec 500000.
  if (usec < 0) {
    usec += 1000000;
    sec -= 1;
  }
  diff.tv_sec = static_cast<time_t>(sec);
  diff.tv_usec = static_cast<suseconds_t>(usec);
  return 0;
}
