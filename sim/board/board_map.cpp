/*
 * Keeps named fixed-size records in one shared file mapping that processes open by path: a
 * directory header fills the first 4096 bytes, and records are appended after it. Make finds or
 * adds a record under the directory lock, zeroes its words, loads a leftover file of the same name
 * and size into it and only then publishes it by raising count. Each record is a sequence word, a
 * stored flag and content words; Read retries through the sequence and repairs it under the
 * record's lock when a writer died midway, while LockedWrite rewrites only changed content.
 */
#include "sim/board/board_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "sim/board/seq_words.h"

namespace sim {

namespace {

constexpr uint32_t kMagic = 0x4b425331;  // "KBS1"
constexpr size_t kDataStart = 4096;
constexpr size_t kDirectorySlot = 0;
constexpr size_t kMaxWords = BoardMap::kMaxRecordSize / 4;

size_t WordsFor(size_t size) { return (size + 3) / 4; }

// Reads a file of exactly `size` bytes; false for any other.
bool ReadExactFile(const std::string& path, void* out, size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == size &&
            ::pread(fd, out, size, 0) == static_cast<ssize_t>(size);
  ::close(fd);
  return ok;
}

}  // namespace

// The directory at the start of the file. An entry is written before `count`
// publishes it and never changes afterwards.
struct BoardMap::Header {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> count;
  std::atomic<uint32_t> used;  // bytes handed out, from kDataStart on
  std::atomic<uint32_t> reserved;
  struct Entry {
    char name[kMaxNameLength + 1];
    uint32_t size;
    uint32_t offset;  // of the record: sequence, stored flag, content words
  } entries[kMaxRecords];
};
static_assert(sizeof(BoardMap::Header) <= kDataStart, "the directory fits before the records");

std::unique_ptr<BoardMap> BoardMap::Open(const std::string& path, bool create) {
  std::string folder = path.substr(0, path.rfind('/'));
  if (create) ::mkdir(folder.c_str(), 0755);
  // The mapping gets 1 + kMaxRecords lock slots, slot 0 guarding the directory.
  std::unique_ptr<SharedMapping> mapping =
      SharedMapping::Open(path, kFileSize, 1 + kMaxRecords, create);
  if (!mapping) return nullptr;
  std::unique_ptr<BoardMap> map(new BoardMap(std::move(mapping), folder));
  Header& header = map->header();
  // Checked again under the directory lock so only one opener initializes; magic is stored last
  // with release, so a process that sees it also sees count and used.
  if (header.magic.load(std::memory_order_acquire) != kMagic) {
    SlotLock lock(*map->mapping_, kDirectorySlot);
    if (header.magic.load(std::memory_order_relaxed) != kMagic) {
      header.count.store(0, std::memory_order_relaxed);
      header.used.store(kDataStart, std::memory_order_relaxed);
      header.magic.store(kMagic, std::memory_order_release);
    }
  }
  return map;
}

BoardMap::BoardMap(std::unique_ptr<SharedMapping> mapping, std::string folder)
    : mapping_(std::move(mapping)), folder_(std::move(folder)) {}

BoardMap::Header& BoardMap::header() const { return *static_cast<Header*>(mapping_->data()); }

namespace {
std::atomic<uint32_t>* WordsAt(void* base, uint32_t offset) {
  return reinterpret_cast<std::atomic<uint32_t>*>(static_cast<char*>(base) + offset);
}
}  // namespace

int BoardMap::Find(const std::string& name, size_t size) const {
  const Header& h = header();
  uint32_t count = h.count.load(std::memory_order_acquire);
  // Only entries published by count are read, and a match needs the same size as well as name, so
  // one name with two sizes makes two records.
  for (uint32_t i = 0; i < count && i < kMaxRecords; ++i) {
    const Header::Entry& entry = h.entries[i];
    if (entry.size == size && std::strncmp(entry.name, name.c_str(), sizeof entry.name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int BoardMap::Make(const std::string& name, size_t size) {
  int found = Find(name, size);
  if (found >= 0) return found;
  if (name.size() > kMaxNameLength || size == 0 || size > kMaxRecordSize) return -1;
  SlotLock lock(*mapping_, kDirectorySlot);
  found = Find(name, size);  // made by another process meanwhile
  if (found >= 0) return found;
  Header& h = header();
  uint32_t count = h.count.load(std::memory_order_relaxed);
  uint32_t used = h.used.load(std::memory_order_relaxed);
  size_t bytes = (2 + WordsFor(size)) * 4;
  // Sequence and flag words plus content, rounded up to 8 bytes: size 5 gives 2 content words, 16
  // bytes; size 10 gives 3, 20 rounded to 24.
  bytes = (bytes + 7) & ~static_cast<size_t>(7);
  if (count >= kMaxRecords || used + bytes > kFileSize) return -1;
  Header::Entry& entry = h.entries[count];
  std::memset(entry.name, 0, sizeof entry.name);
  std::memcpy(entry.name, name.data(), name.size());
  entry.size = static_cast<uint32_t>(size);
  entry.offset = used;
  std::atomic<uint32_t>* words = WordsAt(mapping_->data(), used);
  // Zeroed words leave the sequence even and the stored flag 0, so Read answers false until a
  // first write.
  for (size_t i = 0; i < bytes / 4; ++i) words[i].store(0, std::memory_order_relaxed);
  h.used.store(static_cast<uint32_t>(used + bytes), std::memory_order_relaxed);
  TakeOverFile(static_cast<int>(count), name, size);
  // count is raised last with release, so Find in another process never sees an entry whose name,
  // words or loaded content are unfinished.
  h.count.store(count + 1, std::memory_order_release);
  return static_cast<int>(count);
}

void BoardMap::TakeOverFile(int index, const std::string& name, size_t size) {
  std::string path = folder_ + "/" + name;
  uint32_t content[kMaxWords];
  // A leftover file named like the record with exactly `size` bytes becomes its first content and
  // is deleted; otherwise the record stays unstored and the file is kept.
  if (!ReadExactFile(path, content, size)) return;
  LockedWrite(index, content, size);
  ::unlink(path.c_str());
}

bool BoardMap::Read(int index, void* out, size_t size) const {
  std::atomic<uint32_t>* words = WordsAt(mapping_->data(), header().entries[index].offset);
  uint32_t buffer[1 + kMaxWords];
  size_t n = 1 + WordsFor(size);
  if (!SeqTryRead(words[0], words + 1, n, buffer)) {
    // A writer died in the middle of a change: take what it left.
    auto* self = const_cast<BoardMap*>(this);
    self->Lock(index);
    SeqRepair(words[0]);
    SeqLockedRead(words + 1, n, buffer);
    self->Unlock(index);
  }
  // A record never written gives false and leaves out untouched.
  if (buffer[0] == 0) return false;
  std::memcpy(out, buffer + 1, size);
  return true;
}

bool BoardMap::LockedRead(int index, void* out, size_t size) const {
  std::atomic<uint32_t>* words = WordsAt(mapping_->data(), header().entries[index].offset);
  uint32_t buffer[1 + kMaxWords];
  // Copies without checking the sequence, so nothing is retried or repaired here.
  SeqLockedRead(words + 1, 1 + WordsFor(size), buffer);
  if (buffer[0] == 0) return false;
  std::memcpy(out, buffer + 1, size);
  return true;
}

void BoardMap::LockedWrite(int index, const void* in, size_t size) {
  std::atomic<uint32_t>* words = WordsAt(mapping_->data(), header().entries[index].offset);
  size_t n = 1 + WordsFor(size);
  uint32_t buffer[1 + kMaxWords];
  buffer[0] = 1;  // stored
  // Zeroing the last word before memcpy keeps its unused bytes 0: for size 5, n is 3 and only the
  // first byte of buffer[2] comes from in.
  buffer[n - 1] = 0;  // the padding of the last word
  std::memcpy(buffer + 1, in, size);
  // An odd sequence means a change was left midway, so the record is rewritten even when its words
  // match; otherwise unchanged content is not written again.
  bool same = (words[0].load(std::memory_order_relaxed) & 1u) == 0;
  for (size_t i = 0; same && i < n; ++i) same = words[1 + i].load(std::memory_order_relaxed) == buffer[i];
  if (!same) SeqWrite(words[0], words + 1, n, buffer);
}

}  // namespace sim
