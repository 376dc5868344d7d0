// The alarm log.
#include "daemon/core/alarm_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "daemon/core/control_state.h"
#include "daemon/core/language_table.h"
#include "platform/io.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

namespace {

// A file up to this size holds no complete line and is written over.
constexpr off_t kAlarmLogMinSize = 59;

// The event time as local time of the device's internal season.
struct tm LocalTime(const timeval& time) {
  // GetSeasonOffset gives the offset in seconds for the internal season. It is added to the UTC
  // seconds and the sum is broken down with gmtime_r, so the result is the device's local time
  // without using the process time zone.
  int32_t offset = 0;
  GetSeasonOffset(stGenConfig.byInternalSeason, time, offset);
  const time_t local = static_cast<time_t>(time.tv_sec) + offset;
  struct tm broken {};
  gmtime_r(&local, &broken);
  return broken;
}

// Picks the open mode from the file state. A missing file is created and the stat failure is
// printed. A file larger than 59 bytes is appended to. A smaller one is opened without O_APPEND or
// O_TRUNC, so the next line is written from byte 0 over the partial content.
int OpenAlarmLog() {
  struct stat st {};
  if (plat::Stat(ALARM_LOG_FILE, &st) != 0) {
    std::perror("SetAlarmLog stat");
    PrintLogMsg(LOG_TYPE_INFO, "SetAlarmLog: New error-logfile");
    return plat::Open(ALARM_LOG_FILE, O_WRONLY | O_CREAT, 0644);
  }
  if (st.st_size > kAlarmLogMinSize) return plat::Open(ALARM_LOG_FILE, O_WRONLY | O_APPEND);
  PrintLogMsg(LOG_TYPE_INFO, "SetAlarmLog: New error-logfile");
  return plat::Open(ALARM_LOG_FILE, O_WRONLY);
}

}  // namespace

int FormatAlarmLogLine(char* line, size_t size, int n, bool set, const char* name,
                       const struct tm& local) {
  // Years from 2000 on have two digits.
  const int year = local.tm_year >= 100 ? local.tm_year - 100 : local.tm_year;
  const char* format = set ? "Alarm %02i set:   \"%-*s\"  %02d:%02d:%02d %02d.%02d.%02d\n"
                           : "Alarm %02i clear: \"%-*s\"  %02d:%02d:%02d %02d.%02d.%02d\n";
  const int len = std::snprintf(line, size, format, n, static_cast<int>(ALARM_NAME_LEN), name,
                                local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday,
                                local.tm_mon + 1, year);
  // snprintf returns the length the whole line would need. With size 128 a 60-character line
  // returns 60; with size 40 it returns 39, the characters actually stored, so the caller never
  // writes past the buffer.
  if (len < 0 || size == 0) return 0;
  return static_cast<size_t>(len) < size ? len : static_cast<int>(size - 1);
}

void SetAlarmLog(int n, int set, const timeval& time) {
  char name[ALARM_NAME_LEN + 1];
  GetAlarmName(n, name);
  char line[128];
  // The line is formatted before the file is opened, so an open failure loses only this log line.
  const int len = FormatAlarmLogLine(line, sizeof(line), n, set != 0, name, LocalTime(time));

  const int fd = OpenAlarmLog();
  if (fd < 0) {
    std::perror("SetAlarmLog open");
    return;
  }
  plat::Write(fd, line, static_cast<size_t>(len));
  plat::Close(fd);
}
