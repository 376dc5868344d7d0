// The file of the clock lines' state ("lines" in the board's folder),
// mapped shared by the processes of the device and held under its lock for
// one access.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board/board.h"
#include "sim/board/shared_mapping.h"
#include "sim/lines/line_record.h"

namespace sim {

constexpr const char* kLinesFile = "lines";

struct LinesFile {
  uint32_t magic;
  uint32_t status_line;  // the KRL line of the last telegram write (0: none yet)
  LineRecord lines[kClockLines];
};
static_assert(sizeof(LinesFile) == 8 + kClockLines * sizeof(LineRecord), "fixed layout");

// Holds the file's lock for its lifetime; a fresh file is laid out zeroed.
// Without `create` a missing file stays missing (and ok() is false).
class HeldLines {
 public:
  explicit HeldLines(const Board& board, bool create = true);
  ~HeldLines();
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  bool ok() const { return file_ != nullptr; }
  LinesFile& file() { return *file_; }
  LineRecord& line(int number) { return file_->lines[number - 1]; }  // 1 or 2

 private:
  std::unique_ptr<SharedMapping> mapping_;
  LinesFile* file_ = nullptr;
};

}  // namespace sim
