#include "sim/lines/line_file.h"

#include <cstring>
#include <mutex>

namespace sim {
namespace {

constexpr uint32_t kMagic = 0x4C494E32;  // "LIN2"
constexpr size_t kLockSlot = 0;

// The file lock excludes other processes; this lock the threads of this one
// (each access maps the file anew, with a lock of its own).
std::mutex& ProcessLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

HeldLines::HeldLines(const Board& board, bool create) {
  ProcessLock().lock();
  mapping_ = SharedMapping::Open(board.StatePath(kLinesFile), sizeof(LinesFile), 1, create);
  if (!mapping_) return;
  mapping_->Lock(kLockSlot);
  file_ = static_cast<LinesFile*>(mapping_->data());
  if (file_->magic != kMagic) {
    std::memset(file_, 0, sizeof(*file_));
    file_->magic = kMagic;
    for (LineRecord& line : file_->lines) line.last_kind = static_cast<uint8_t>(KrlKind::kUnknown);
  }
}

HeldLines::~HeldLines() {
  if (mapping_) mapping_->Unlock(kLockSlot);
  mapping_.reset();
  ProcessLock().unlock();
}

}  // namespace sim
