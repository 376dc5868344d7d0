// A record of the board's state (a FRAM image, the watchdog's timer, ...),
// kept under a name in the board's state map (board_map.h) and shared by
// every process of the device. A plain read takes no lock; a
// read-modify-write holds the record's lock from the read to the write-back.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <type_traits>

#include "sim/board/board.h"
#include "sim/board/board_map.h"

namespace sim {

class StateRecord {
 public:
  enum class Mode { kRead, kModify };

  // Looks the record up (kModify makes it and takes its lock) and copies it
  // into `value` when it was stored before; else `value` keeps its defaults
  // and Loaded() is false.
  StateRecord(const Board& board, const std::string& name, void* value, size_t size, Mode mode);
  ~StateRecord();
  StateRecord(const StateRecord&) = delete;
  StateRecord& operator=(const StateRecord&) = delete;

  // False when the board's state cannot be used (a read of a board that has
  // no state yet is fine: it yields the defaults).
  bool ok() const { return ok_; }
  bool Loaded() const { return loaded_; }
  // Writes `value` back (kModify only).
  void Store(const void* value);

 private:
  BoardMap* map_ = nullptr;
  int record_ = -1;
  size_t size_;
  Mode mode_;
  bool ok_ = false;
  bool loaded_ = false;
};

// A state record of type T held for the lifetime of this object. T is a plain
// record; its default member values are the state of a fresh board. In modify
// mode the record is written back on destruction.
template <typename T>
class LockedState {
  static_assert(std::is_trivially_copyable<T>::value, "state records are plain data");
  static_assert(sizeof(T) <= BoardMap::kMaxRecordSize, "state records are small");

 public:
  LockedState(const Board& board, const std::string& name,
              StateRecord::Mode mode = StateRecord::Mode::kModify)
      : record_(board, name, &value_, sizeof(T), mode), mode_(mode) {}
  ~LockedState() {
    int saved_errno = errno;  // the device's result must survive the write-back
    if (mode_ == StateRecord::Mode::kModify && record_.ok()) record_.Store(&value_);
    errno = saved_errno;
  }
  LockedState(const LockedState&) = delete;
  LockedState& operator=(const LockedState&) = delete;

  bool ok() const { return record_.ok(); }
  T* operator->() { return &value_; }
  T& operator*() { return value_; }

 private:
  T value_{};
  StateRecord record_;
  StateRecord::Mode mode_;
};

// Reads a state record without a lock.
template <typename T>
T ReadState(const Board& board, const std::string& name) {
  LockedState<T> state(board, name, StateRecord::Mode::kRead);
  return *state;
}

}  // namespace sim
