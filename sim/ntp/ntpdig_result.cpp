// The offset of ntpdig's JSON output.
#include "sim/ntp/ntpdig_result.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sim {

bool NtpdigOffset(const std::string& json, int64_t* offset_ns) {
  const std::string key = "\"offset\":";
  size_t at = json.find(key);
  if (at == std::string::npos) return false;
  const char* start = json.c_str() + at + key.size();
  char* end = nullptr;
  errno = 0;
  double seconds = std::strtod(start, &end);
  // Beyond a century the value is no measurement of a clock.
  constexpr double kLargest = 100.0 * 366 * 86400;
  if (end == start || errno != 0 || !std::isfinite(seconds) || std::fabs(seconds) > kLargest) {
    return false;
  }
  *offset_ns = static_cast<int64_t>(std::llround(seconds * 1e9));
  return true;
}

}  // namespace sim
