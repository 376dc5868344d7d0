// The alarm log "/var/log/orberror.log": one line per alarm edge, in the
// device's local time (season of the general settings). The daemon never
// shortens or rotates it.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <ctime>

constexpr const char* ALARM_LOG_FILE = "/var/log/orberror.log";
// Every line is 60 characters long with an alarm name of at most 22.
constexpr size_t ALARM_LOG_LINE_LEN = 60;

// Formats the log line of alarm n (set or cleared) with its name and the
// broken-down local time. Returns the length of the line (cut to size - 1).
int FormatAlarmLogLine(char* line, size_t size, int n, bool set, const char* name,
                       const struct tm& local);

// Appends the line of alarm n, set (non-zero) or cleared, at the event time
// to the alarm log. A file of at most 59 bytes (not even one whole line) is
// written over from its start. File errors are reported with perror only.
void SetAlarmLog(int n, int set, const timeval& time);
