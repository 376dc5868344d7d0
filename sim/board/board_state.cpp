/*
 * Binds one named record of the board's state map to a caller's buffer. The constructor finds it
 * (read) or makes and locks it (modify), then loads it; Store writes back under that lock, and the
 * destructor unlocks.
 */
#include "sim/board/board_state.h"

namespace sim {

StateRecord::StateRecord(const Board& board, const std::string& name, void* value, size_t size,
                         Mode mode)
    : size_(size), mode_(mode) {
  // errno is restored on each of the three return paths, so opening state never changes the
  // caller's error.
  int saved_errno = errno;
  map_ = board.State(mode == Mode::kModify);
  if (map_ == nullptr) {
    ok_ = mode == Mode::kRead;  // a board that has never stored anything: defaults
    errno = saved_errno;
    return;
  }
  if (mode == Mode::kRead) {
    record_ = map_->Find(name, size);
    ok_ = true;
    loaded_ = record_ >= 0 && map_->Read(record_, value, size);
    errno = saved_errno;
    return;
  }
  record_ = map_->Make(name, size);
  if (record_ >= 0) {
    map_->Lock(record_);
    ok_ = true;
    loaded_ = map_->LockedRead(record_, value, size);
  }
  errno = saved_errno;
}

StateRecord::~StateRecord() {
  // In modify mode ok_ becomes true only right after Lock, so this unlock always pairs with a lock
  // taken.
  if (mode_ == Mode::kModify && ok_) map_->Unlock(record_);
}

void StateRecord::Store(const void* value) {
  if (mode_ == Mode::kModify && ok_) map_->LockedWrite(record_, value, size_);
}

}  // namespace sim
