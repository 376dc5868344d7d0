/*
 * Steps the system time by whole seconds. It opens the time device, logs the current UTC time,
 * writes one eight-byte step record and closes the device. The nanosecond argument only passes
 * through to the result.
 */
#include "daemon/time/correct_time.h"

#include <fcntl.h>
#include <time.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr size_t kStepRecordSize = 8;

void EncodeStepRecord(int32_t seconds, uint8_t (&record)[kStepRecordSize]) {
  const uint32_t word = static_cast<uint32_t>(seconds);
  std::memset(record, 0, sizeof record);
  // The bytes go least significant first whatever the host's byte order, so -1 gives FF FF FF FF
  // 00 00 00 00.
  for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(word >> (8 * i));
}

void LogStep() {
  const time_t now = plat::Time();
  tm utc{};
  gmtime_r(&now, &utc);
  PrintLogMsgF(LOG_TYPE_INFO, "... Correct SystemTime at %02d:%02d:%02d %02d.%02d.%02d!", utc.tm_hour,
               utc.tm_min, utc.tm_sec, utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
}

}  // namespace

int32_t CorrectSystemTime(int32_t seconds, int32_t ns) {
  const int handle = plat::Open(TIMEDEVICE, O_WRONLY);
  if (handle < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "CorrectSystemTime: Can't open TIMEDEVICE");
    return CORRECT_TIME_FAILED;
  }
  LogStep();
  uint8_t record[kStepRecordSize];
  EncodeStepRecord(seconds, record);
  const ssize_t written = plat::Write(handle, record, sizeof record);
  // The handle is closed before the length check, so a short write does not leave it open.
  plat::Close(handle);
  if (written != static_cast<ssize_t>(sizeof record)) {
    PrintLogMsg(LOG_TYPE_ERROR, "CorrectSystemTime: I/O-Error @ TIMEDEVICE, operation write Timediff");
    return CORRECT_TIME_FAILED;
  }
  return ns;
}
