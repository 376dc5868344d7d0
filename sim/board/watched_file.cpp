#include "sim/board/watched_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "sim/root/file_util.h"

namespace sim {

namespace {

constexpr size_t kMaxContent = 64;
// Longer than the kernel's tick, the resolution of file times: a write after
// a read that came this long after the file's last change gets a later time.
constexpr int64_t kSettleNs = 50 * 1000 * 1000;

int64_t Ns(const timespec& ts) { return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec; }

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  int64_t mtime = 0;
  int64_t ctime = 0;

  explicit Stamp(const struct stat& st)
      : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(Ns(st.st_mtim)), ctime(Ns(st.st_ctim)) {}
  Stamp() = default;
  bool SameFile(const Stamp& other) const { return dev == other.dev && ino == other.ino; }
  bool operator==(const Stamp& other) const {
    return SameFile(other) && size == other.size && mtime == other.mtime && ctime == other.ctime;
  }
};

struct Entry {
  Stamp stamp;
  bool known = false;  // content is the file's as long as the stamp holds
  std::string content;
  int fd = -1;  // kept open by writes, for the file of `stamp`
};

struct Cache {
  std::mutex mutex;
  std::map<std::string, Entry> entries;
};

Cache& TheCache() {
  static Cache* cache = new Cache();  // used until the process ends
  return *cache;
}

// The file system's clock (file times), not the device's.
int64_t FileClockNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return Ns(ts);
}

void Forget(Entry& entry) {
  if (entry.fd >= 0) ::close(entry.fd);
  entry = Entry();
}

// Opens without touching the access time where the file is ours: a read
// after each write would else make the file system write the inode.
int OpenQuiet(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags | O_CLOEXEC);
  return fd;
}

// Reads the content through the entry's descriptor when it is still open on
// this file, else by opening the file.
bool ReadContent(const std::string& path, Entry& entry, std::string* content) {
  char buf[kMaxContent];
  ssize_t n;
  if (entry.fd >= 0) {
    n = ::pread(entry.fd, buf, sizeof buf, 0);
  } else {
    int fd = OpenQuiet(path, O_RDONLY);
    if (fd < 0) return false;
    n = ::pread(fd, buf, sizeof buf, 0);
    int saved = errno;
    ::close(fd);
    errno = saved;
  }
  if (n < 0) return false;
  content->assign(buf, static_cast<size_t>(n));
  return true;
}

class WatchedFileDevice : public Device {
 public:
  explicit WatchedFileDevice(std::string content) : content_(std::move(content)) {}

  ssize_t Read(void* buf, size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t left = content_.size() - offset_;
    size_t count = n < left ? n : left;
    std::memcpy(buf, content_.data() + offset_, count);
    offset_ += count;
    return static_cast<ssize_t>(count);
  }

 private:
  std::string content_;
  std::mutex mutex_;  // the read position
  size_t offset_ = 0;
};

}  // namespace

std::unique_ptr<Device> OpenWatchedFile(const std::string& host_path, int* error) {
  std::string content;
  if (!ReadWatchedFile(host_path, &content)) {
    *error = errno;
    return nullptr;
  }
  *error = 0;
  return std::make_unique<WatchedFileDevice>(std::move(content));
}

bool ReadWatchedFile(const std::string& host_path, std::string* content) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  Entry& entry = cache.entries[host_path];
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) {
    int saved = errno;
    Forget(entry);
    errno = saved;
    return false;
  }
  Stamp now(st);
  if (entry.known && entry.stamp == now) {
    *content = entry.content;
    return true;
  }
  if (entry.fd >= 0 && !entry.stamp.SameFile(now)) Forget(entry);  // replaced
  if (!ReadContent(host_path, entry, content)) return false;
  entry.stamp = now;
  entry.content = *content;
  entry.known = FileClockNow() - std::max(now.mtime, now.ctime) > kSettleNs;
  return true;
}

bool WriteWatchedFile(const std::string& host_path, const std::string& content) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  Entry& entry = cache.entries[host_path];
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) {
    Forget(entry);
    return errno == ENOENT && WriteFileInPlace(host_path, content);  // made whole
  }
  Stamp now(st);
  if (entry.fd >= 0 && !entry.stamp.SameFile(now)) Forget(entry);  // replaced
  if (entry.fd < 0) {
    entry.fd = OpenQuiet(host_path, O_RDWR);
    if (entry.fd < 0) return false;
  }
  bool ok = ::pwrite(entry.fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size());
  if (ok && static_cast<size_t>(st.st_size) > content.size()) {
    ok = ::ftruncate(entry.fd, static_cast<off_t>(content.size())) == 0;
  }
  // The file's new times are not known: the next read reads it.
  entry.stamp = now;
  entry.known = false;
  return ok;
}

}  // namespace sim
