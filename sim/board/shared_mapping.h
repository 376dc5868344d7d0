// A file mapped shared into every process of a device, with locks that
// exclude the writers of one slot among all threads of all those processes.
//
// A slot lock is an open-file-description lock on one byte of the file (so it
// is released when its holder dies) plus a mutex of this process (the file
// lock does not exclude threads that share the descriptor). A process forked
// from a holder of the mapping locks through a descriptor of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class SharedMapping {
 public:
  // Maps the first `size` bytes of the file at path (zeros where the file is
  // shorter). With `create` a missing file is made. nullptr when the file is
  // missing (without `create`) or cannot be mapped.
  static std::unique_ptr<SharedMapping> Open(const std::string& path, size_t size, size_t slots,
                                             bool create);
  // Memory of this process (and its forked children) alone, for a device
  // whose file cannot be used.
  static std::unique_ptr<SharedMapping> Private(size_t size, size_t slots);
  ~SharedMapping();
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }
  bool Shared() const { return !path_.empty(); }

  void Lock(size_t slot);
  void Unlock(size_t slot);

 private:
  SharedMapping(std::string path, int fd, void* data, size_t size, size_t slots);
  int LockDescriptor();
  void FileLock(size_t slot, short type);

  std::string path_;  // empty for private memory
  int fd_;
  void* data_;
  size_t size_;
  std::vector<std::mutex> slots_;
  std::mutex fork_mutex_;  // guards the descriptor renewal after a fork
  unsigned fork_generation_;
};

// Holds a slot for one scope.
class SlotLock {
 public:
  SlotLock(SharedMapping& mapping, size_t slot) : mapping_(mapping), slot_(slot) {
    mapping_.Lock(slot_);
  }
  ~SlotLock() { mapping_.Unlock(slot_); }
  SlotLock(const SlotLock&) = delete;
  SlotLock& operator=(const SlotLock&) = delete;

 private:
  SharedMapping& mapping_;
  size_t slot_;
};

}  // namespace sim
