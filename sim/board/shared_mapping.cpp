/*
 * Creates the shared mapping and implements its slot lock. Open maps a regular file, extending it
 * with ftruncate when it is shorter than the requested size; Private maps anonymous shared memory
 * that only forked children see. Lock takes the slot's process mutex first and then a write lock
 * on byte `slot` of the file, and Unlock releases them in the reverse order. After a fork,
 * LockDescriptor reopens the file so that a child's file locks belong to an open file description
 * of its own.
 */
#include "sim/board/shared_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sim/board/fork_generation.h"

namespace sim {

std::unique_ptr<SharedMapping> SharedMapping::Open(const std::string& path, size_t size,
                                                   size_t slots, bool create) {
  int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  // A file already at least `size` bytes long is left as it is; ftruncate runs only when it is
  // shorter, and anything that is not a regular file fails.
  bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               (static_cast<size_t>(st.st_size) >= size ||
                ::ftruncate(fd, static_cast<off_t>(size)) == 0);
  void* data = sized ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (data == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SharedMapping>(new SharedMapping(path, fd, data, size, slots));
}

std::unique_ptr<SharedMapping> SharedMapping::Private(size_t size, size_t slots) {
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  return std::unique_ptr<SharedMapping>(new SharedMapping("", -1, data, size, slots));
}

SharedMapping::SharedMapping(std::string path, int fd, void* data, size_t size, size_t slots)
    : path_(std::move(path)),
      fd_(fd),
      data_(data),
      size_(size),
      slots_(slots),
      fork_generation_(ForkGeneration()) {}

SharedMapping::~SharedMapping() {
  ::munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
}

// A forked child shares the parent's open file description, and so its lock owner. When
// ForkGeneration differs from the value recorded at construction or at the last reopen, the file
// is opened again. If that open fails, the inherited descriptor stays in use and the next call
// tries again.
int SharedMapping::LockDescriptor() {
  unsigned generation = ForkGeneration();
  std::lock_guard<std::mutex> guard(fork_mutex_);
  if (generation != fork_generation_) {
    int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd_);
      fd_ = fd;
      fork_generation_ = generation;
    }
  }
  return fd_;
}

void SharedMapping::FileLock(size_t slot, short type) {
  if (path_.empty()) return;  // private memory
  int fd = LockDescriptor();
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(slot);
  lock.l_len = 1;
  // F_OFD_SETLKW waits until the byte is free; the call is repeated only when a signal interrupts
  // the wait.
  while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
  }
}

void SharedMapping::Lock(size_t slot) {
  // errno is saved and restored because the open and fcntl in FileLock can overwrite it, and
  // callers may lock between a failing call and their check of its errno.
  int saved_errno = errno;
  slots_[slot].lock();
  // The mutex comes first: threads of one process queue on it, so only one of them at a time waits
  // on the file lock, which does not exclude them from each other.
  FileLock(slot, F_WRLCK);
  errno = saved_errno;
}

void SharedMapping::Unlock(size_t slot) {
  int saved_errno = errno;
  FileLock(slot, F_UNLCK);
  slots_[slot].unlock();
  errno = saved_errno;
}

}  // namespace sim
