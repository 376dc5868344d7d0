// A zone's local time as the C library computes it from the zone file: the
// process's TZ is pointed at the file while the object lives.
#pragma once

#include <cstdint>
#include <string>

#include "tools/seasongen/posix_tz.h"

namespace seasongen {
namespace testing {

class GlibcZone {
 public:
  explicit GlibcZone(const std::string& zone_file);
  ~GlibcZone();
  GlibcZone(const GlibcZone&) = delete;
  GlibcZone& operator=(const GlibcZone&) = delete;

  // Offset and summer-time flag at Unix time t (t must fit a time_t).
  LocalState At(int64_t t) const;

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

}  // namespace testing
}  // namespace seasongen
