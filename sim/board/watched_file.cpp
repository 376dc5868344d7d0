#include "sim/board/watched_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "sim/board/fork_generation.h"
#include "sim/root/file_util.h"

namespace sim {

namespace {

constexpr size_t kMaxContent = 64;
// A change of the content, or of the file itself (its links, attributes,
// name): after the latter the path may lead to another file.
constexpr uint32_t kContentEvents = IN_MODIFY;
constexpr uint32_t kFileEvents = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

struct Entry {
  int wd = -1;    // the watch on the file
  int fd = -1;    // open on the watched file
  bool writable = false;
  bool known = false;  // content is the file's
  std::string content;
};

using Entries = std::unordered_map<std::string, Entry>;

struct Cache {
  std::mutex mutex;
  int inotify = -1;
  bool unavailable = false;  // no inotify instance to be had: no cache
  unsigned generation = 0;
  Entries entries;
  std::unordered_map<int, std::string> paths;  // of the watches
};

Cache& TheCache() {
  static Cache* cache = new Cache();  // used until the process ends
  return *cache;
}

void Close(int fd) {
  if (fd >= 0) ::close(fd);
}

// Drops an entry; the watch goes unless the kernel took it already.
void Drop(Cache& cache, Entries::iterator it, bool watch_gone) {
  if (!watch_gone) ::inotify_rm_watch(cache.inotify, it->second.wd);
  cache.paths.erase(it->second.wd);
  Close(it->second.fd);
  cache.entries.erase(it);
}

// The inotify queue of this process; false when there is none (the user's
// instances are used up): then every read goes to the file.
bool Ready(Cache& cache) {
  unsigned generation = ForkGeneration();
  if (cache.generation != generation) {
    // A forked child: the queue and descriptors are shared with the parent.
    for (auto& item : cache.entries) Close(item.second.fd);
    cache.entries.clear();
    cache.paths.clear();
    Close(cache.inotify);
    cache.inotify = -1;
    cache.unavailable = false;
    cache.generation = generation;
  }
  if (cache.inotify < 0 && !cache.unavailable) {
    cache.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    cache.unavailable = cache.inotify < 0;
  }
  return cache.inotify >= 0;
}

// Takes the events since the last look: changed content is read again, a
// file that may have been replaced is looked up again.
void Drain(Cache& cache) {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = ::read(cache.inotify, buf, sizeof buf);
    if (n <= 0) return;  // EAGAIN: nothing more
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        while (!cache.entries.empty()) Drop(cache, cache.entries.begin(), false);
        continue;
      }
      auto path = cache.paths.find(event->wd);
      if (path == cache.paths.end()) continue;  // a watch dropped before
      auto it = cache.entries.find(path->second);
      if (event->mask & (kFileEvents | IN_IGNORED)) {
        Drop(cache, it, (event->mask & IN_IGNORED) != 0);
      } else if (event->mask & kContentEvents) {
        it->second.known = false;
      }
    }
  }
}

// Opens without touching the access time where the file is ours: a read
// after each write would else make the file system write the inode.
int OpenQuiet(const std::string& path, bool writable) {
  int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);
  return fd;
}

// The entry of a path, watched and open; nullptr with errno if the file is
// missing or cannot be opened.
Entry* Lookup(Cache& cache, const std::string& path, bool writable) {
  auto it = cache.entries.find(path);
  if (it != cache.entries.end()) {
    Entry& entry = it->second;
    if (entry.writable || !writable) return &entry;
    int fd = OpenQuiet(path, true);  // the watch stays
    if (fd < 0) return nullptr;
    Close(entry.fd);
    entry.fd = fd;
    entry.writable = true;
    entry.known = false;
    return &entry;
  }
  // Watch first: a change after this point is reported.
  int wd = ::inotify_add_watch(cache.inotify, path.c_str(), kContentEvents | kFileEvents);
  if (wd < 0) return nullptr;
  int fd = OpenQuiet(path, writable);
  if (fd < 0) {
    int saved = errno;
    if (cache.paths.count(wd) == 0) ::inotify_rm_watch(cache.inotify, wd);
    errno = saved;
    return nullptr;
  }
  // Another path to the same file (a link) has the same watch: the older
  // entry goes.
  auto other = cache.paths.find(wd);
  if (other != cache.paths.end()) Drop(cache, cache.entries.find(other->second), true);
  cache.paths[wd] = path;
  Entry& entry = cache.entries[path];
  entry.wd = wd;
  entry.fd = fd;
  entry.writable = writable;
  entry.known = false;
  return &entry;
}

bool ReadFrom(int fd, std::string* content) {
  char buf[kMaxContent];
  ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  if (n < 0) return false;
  content->assign(buf, static_cast<size_t>(n));
  return true;
}

// Without a cache: the file as it is now.
bool ReadUncached(const std::string& path, std::string* content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadFrom(fd, content);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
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

bool ReadWatchedFile(const std::string& host_path, std::string* content) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!Ready(cache)) return ReadUncached(host_path, content);
  Drain(cache);
  Entry* entry = Lookup(cache, host_path, false);
  if (entry == nullptr) return false;
  if (!entry->known) {
    if (!ReadFrom(entry->fd, &entry->content)) return false;
    entry->known = true;
  }
  *content = entry->content;
  return true;
}

bool WatchedFileExists(const std::string& host_path) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!Ready(cache)) return Exists(host_path);
  Drain(cache);
  int saved = errno;
  bool found = Lookup(cache, host_path, false) != nullptr;
  errno = saved;
  return found;
}

bool WriteWatchedFile(const std::string& host_path, const std::string& content) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!Ready(cache)) return WriteFileInPlace(host_path, content);
  Drain(cache);
  Entry* entry = Lookup(cache, host_path, true);
  if (entry == nullptr) return errno == ENOENT && WriteFileInPlace(host_path, content);  // made whole
  bool longer = !entry->known || entry->content.size() > content.size();
  bool ok = ::pwrite(entry->fd, content.data(), content.size(), 0) ==
            static_cast<ssize_t>(content.size());
  if (ok && longer) ok = ::ftruncate(entry->fd, static_cast<off_t>(content.size())) == 0;
  // The write's own event comes with the next look; until then the content
  // counts as unknown, so that a write from outside meanwhile is not lost.
  entry->known = false;
  return ok;
}

std::unique_ptr<Device> OpenWatchedFile(const std::string& host_path, int* error) {
  std::string content;
  if (!ReadWatchedFile(host_path, &content)) {
    *error = errno;
    return nullptr;
  }
  *error = 0;
  return std::make_unique<WatchedFileDevice>(std::move(content));
}

}  // namespace sim
