// Reassembly of one control-message response from its fragments, with the
// checks of the standard query program: datagrams of another mode, version,
// sequence or opcode, requests, unpadded or lying fragments, duplicates and
// overlaps are dropped; a server error, a count beyond the datagram and a
// response too large end the response.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/ntpq/control_message.h"

namespace ntpq {

class Reassembly {
 public:
  // What Add made of a datagram (an error result of control_message.h is
  // negative).
  enum : int {
    kDropped = 0,   // not part of this response, or malformed: ignored
    kStored = 1,    // a fragment stored, more to come
    kComplete = 2,  // the response is whole: Text(), Status(), Version()
  };

  Reassembly(uint8_t opcode, uint16_t sequence) : opcode_(opcode), sequence_(sequence) {}

  int Add(const uint8_t* datagram, size_t size);

  bool Empty() const { return fragments_ == 0; }
  // The response's data (up to the end of the last fragment).
  std::string Text() const { return data_.substr(0, size_); }
  // Status and version of the last fragment.
  uint16_t Status() const { return status_; }
  int Version() const { return version_; }

 private:
  bool Overlaps(size_t at, uint16_t offset, uint16_t count) const;
  void Insert(size_t at, uint16_t offset, uint16_t count);
  bool Whole() const;

  uint8_t opcode_;
  uint16_t sequence_;
  uint16_t offsets_[kMaxFragments] = {};
  uint16_t counts_[kMaxFragments] = {};
  size_t fragments_ = 0;
  bool seen_last_ = false;
  uint16_t status_ = 0;
  int version_ = 0;
  std::string data_;
  size_t size_ = 0;
};

}  // namespace ntpq
