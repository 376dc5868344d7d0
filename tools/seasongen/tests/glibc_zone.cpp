// The C library's local time for a zone file.
#include "tools/seasongen/tests/glibc_zone.h"

#include <stdlib.h>
#include <time.h>

namespace seasongen {
namespace testing {

GlibcZone::GlibcZone(const std::string& zone_file) {
  const char* tz = getenv("TZ");
  had_tz_ = tz != nullptr;
  if (had_tz_) saved_tz_ = tz;
  // The leading colon makes TZ name a file rather than a rule string; tzset makes the C library
  // reread it.
  setenv("TZ", (":" + zone_file).c_str(), 1);
  tzset();
}

// Puts back the earlier TZ, or removes it, so later code sees the process's zone again.
GlibcZone::~GlibcZone() {
  if (had_tz_) {
    setenv("TZ", saved_tz_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

LocalState GlibcZone::At(int64_t t) const {
  const time_t when = static_cast<time_t>(t);
  struct tm tm {};
  localtime_r(&when, &tm);
  // A negative tm_isdst counts as no summer time.
  return LocalState{static_cast<int32_t>(tm.tm_gmtoff), tm.tm_isdst > 0};
}

}  // namespace testing
}  // namespace seasongen
