/*
 * Keeps one board state file open and flock-locked for the object's lifetime, along with a copy of
 * its bytes. The constructor loads those bytes only when the file's size equals the record size.
 * Otherwise they stay zero and Loaded() is false. Once the bytes are loaded, Store compares
 * against that copy, so an unchanged record costs no write. The destructor releases the lock.
 */
#include "sim/board/state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

namespace {

void MakeParentDir(const std::string& path) {
  size_t slash = path.rfind('/');
  // A bare name, or a path directly under the root, has no folder to make. mkdir failures, such as
  // an existing folder, are ignored and surface in the open that follows.
  if (slash == std::string::npos || slash == 0) return;
  ::mkdir(path.substr(0, slash).c_str(), 0755);
}

bool ReadAll(int fd, uint8_t* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

StateFile::StateFile(const std::string& host_path, size_t size, Mode mode)
    : mode_(mode), bytes_(size, 0) {
  if (mode == Mode::kModify) {
    MakeParentDir(host_path);
    fd_ = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  } else {
    fd_ = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) {
      ok_ = true;  // a board that has never used this part: defaults
      return;
    }
  }
  if (fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(fd_, mode == Mode::kModify ? LOCK_EX : LOCK_SH);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  ok_ = true;
  struct stat st;
  if (::fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) == size) {
    loaded_ = ReadAll(fd_, bytes_.data(), size);
  }
}

StateFile::~StateFile() {
  int saved_errno = errno;
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  errno = saved_errno;
}

bool StateFile::Store(const void* data) {
  if (mode_ != Mode::kModify || fd_ < 0) return false;
  if (loaded_ && std::memcmp(bytes_.data(), data, bytes_.size()) == 0) return true;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < bytes_.size()) {
    ssize_t w = ::pwrite(fd_, p + done, bytes_.size() - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  // Cuts off anything past the record, e.g. a 40-byte file left where a 32-byte record is now
  // written, so that the next open finds the expected size and loads it.
  if (::ftruncate(fd_, static_cast<off_t>(bytes_.size())) != 0) return false;
  std::memcpy(bytes_.data(), p, bytes_.size());
  loaded_ = true;
  return true;
}

}  // namespace sim
