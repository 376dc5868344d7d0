// A fixed-size binary state file of the simulated board (<root>/board/<name>),
// shared by every process of the device. The file is locked with flock while
// it is open: exclusively for a read-modify-write, shared for a plain read.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "sim/board/board.h"

namespace sim {

class StateFile {
 public:
  enum class Mode { kRead, kModify };

  // Opens and locks the file. kModify creates the file (and the board folder)
  // when missing. A missing file, or one whose size is not `size`, counts as
  // fresh: Loaded() is false and the caller keeps its defaults.
  StateFile(const std::string& host_path, size_t size, Mode mode);
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // True when the file could be opened and locked (a read of a missing file
  // is fine as well: it yields the defaults).
  bool ok() const { return ok_; }
  bool Loaded() const { return loaded_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Writes `data` (size bytes) back when it differs from what was read or the
  // file was fresh. Only in kModify mode; returns false on a write error.
  bool Store(const void* data);

 private:
  int fd_ = -1;
  bool ok_ = false;
  bool loaded_ = false;
  Mode mode_;
  std::vector<uint8_t> bytes_;
};

// A state record of type T held in a state file for the lifetime of this
// object. T is a plain record; its default member values are the state of a
// fresh board. In modify mode the record is written back on destruction.
template <typename T>
class LockedState {
  static_assert(std::is_trivially_copyable<T>::value, "state records are plain data");

 public:
  LockedState(const Board& board, const std::string& name,
              StateFile::Mode mode = StateFile::Mode::kModify)
      : file_(board.StatePath(name), sizeof(T), mode), mode_(mode) {
    if (file_.Loaded()) std::memcpy(static_cast<void*>(&value_), file_.bytes().data(), sizeof(T));
  }
  ~LockedState() {
    int saved_errno = errno;  // the device's result must survive the write-back
    if (mode_ == StateFile::Mode::kModify && file_.ok()) file_.Store(&value_);
    errno = saved_errno;
  }
  LockedState(const LockedState&) = delete;
  LockedState& operator=(const LockedState&) = delete;

  bool ok() const { return file_.ok(); }
  T* operator->() { return &value_; }
  T& operator*() { return value_; }

 private:
  StateFile file_;
  StateFile::Mode mode_;
  T value_{};
};

// Reads a state record without holding the lock afterwards.
template <typename T>
T ReadState(const Board& board, const std::string& name) {
  LockedState<T> state(board, name, StateFile::Mode::kRead);
  return *state;
}

}  // namespace sim
