// Argument parsing and formatting shared by the orbsim subcommands.
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sim/orbsim/orbsim_commands.h"

namespace orbsim {

// Writes the text to stderr, prefixed "orbsim: ", and returns the usage exit code.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "orbsim: %s\n", text.c_str());
  return kUsage;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal ("0377" is 255). It fails on trailing
// characters, on overflow through errno, and outside [min, max], and on failure *value is left
// untouched.
bool ParseInt(const std::string& text, long long min, long long max, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
  *value = parsed;
  return true;
}

// The whole text must be a number, otherwise *value is left untouched.
bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double parsed = std::strtod(text.c_str(), &end);
  if (*end != '\0') return false;
  *value = parsed;
  return true;
}

// Shows microseconds, truncating the nanoseconds, and gives "(out of range)" when gmtime_r cannot
// convert the seconds.
std::string FormatUtc(int64_t seconds, int64_t nanoseconds) {
  time_t secs = static_cast<time_t>(seconds);
  struct tm tm_utc;
  if (gmtime_r(&secs, &tm_utc) == nullptr) return "(out of range)";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d UTC", tm_utc.tm_year + 1900,
                tm_utc.tm_mon + 1, tm_utc.tm_mday, tm_utc.tm_hour, tm_utc.tm_min, tm_utc.tm_sec,
                static_cast<int>(nanoseconds / 1000));
  return text;
}

}  // namespace orbsim
