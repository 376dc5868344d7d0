// The board's state of a device root in one file, <root>/board/state.map,
// mapped shared by every process of the device: named records of fixed size,
// each with a sequence counter (read without a lock, see seq_words.h) and a
// lock of its own for changes. Records are made on first use and never move.
//
// A record the board kept in a file of its own before ("fram.bin",
// "watchdog.state", ...) is taken over from that file when the record is
// made, so that an older device root keeps its memories.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/board/shared_mapping.h"

namespace sim {

constexpr const char* kStateMapFile = "state.map";

class BoardMap {
 public:
  static constexpr size_t kFileSize = 64 * 1024;
  static constexpr size_t kMaxRecords = 64;
  static constexpr size_t kMaxRecordSize = 8192;
  static constexpr size_t kMaxNameLength = 31;

  // Maps the file; with `create` a missing file (and its folder) is made.
  // nullptr when it is missing or cannot be used.
  static std::unique_ptr<BoardMap> Open(const std::string& path, bool create);

  // The record of that name and size: its number, or -1 when there is none.
  int Find(const std::string& name, size_t size) const;
  // Finds the record or makes it (never stored yet); -1 when the map is full
  // or the name too long.
  int Make(const std::string& name, size_t size);

  // Copies a record without a lock. False when it was never stored.
  bool Read(int record, void* out, size_t size) const;

  // Changes of a record: Lock, LockedRead, LockedWrite (only when the
  // content differs), Unlock.
  void Lock(int record) { mapping_->Lock(1 + static_cast<size_t>(record)); }
  void Unlock(int record) { mapping_->Unlock(1 + static_cast<size_t>(record)); }
  bool LockedRead(int record, void* out, size_t size) const;
  void LockedWrite(int record, const void* in, size_t size);

  struct Header;

 private:
  BoardMap(std::unique_ptr<SharedMapping> mapping, std::string folder);
  Header& header() const;
  void TakeOverFile(int index, const std::string& name, size_t size);

  std::unique_ptr<SharedMapping> mapping_;
  std::string folder_;  // the board's folder, where older roots keep files
};

}  // namespace sim
