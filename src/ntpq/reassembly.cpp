/*
 * Gathers one response from datagrams that may arrive in any order. Add applies its checks in
 * order, then stores each fragment's offset and count in two parallel arrays kept sorted by
 * offset. It copies the payload into data_ at that offset and reports kComplete once Whole finds
 * contiguous coverage from offset 0 through the last fragment. Each instance belongs to one
 * (opcode, sequence) pair and builds up state across calls.
 */
#include "src/ntpq/reassembly.h"

#include <cstring>

namespace ntpq {

int Reassembly::Add(const uint8_t* datagram, size_t size) {
  ControlHeader h;
  if (!DecodeHeader(datagram, size, &h)) return kDropped;
  if (h.version > kNewestVersion || h.version < kOldestVersion) return kDropped;
  if (h.mode != kModeControl || !h.response) return kDropped;
  // Old data of an earlier request.
  if (h.sequence != sequence_ || h.opcode != opcode_) return kDropped;
  // A server error ends the response before the padding checks. The error code is the high byte of
  // the status word, so code 4 returns kErrServer - 4.
  if (h.error) return kErrServer - ((h.status >> 8) & 0xFF);
  // A response is padded to whole 32-bit words.
  if ((size & 0x3u) != 0) return kDropped;
  // The count is rounded up to whole words after the header. A count of 400 in a datagram that
  // carries 4 bytes of data therefore yields kErrIncomplete.
  const size_t should_be = (kHeaderLen + h.count + 3u) & ~static_cast<size_t>(3u);
  if (size < should_be) return kErrIncomplete;
  if (h.count == 0 && h.more) return kDropped;
  // The end is summed in size_t so that offset plus count cannot wrap at 16 bits before the limit
  // check.
  if (static_cast<size_t>(h.offset) + h.count > kMaxResponseData) return kErrTooMuch;
  if (seen_last_ && !h.more) return kDropped;  // a second last fragment
  // This check guarantees that Insert has room for one more entry.
  if (fragments_ >= kMaxFragments) return kErrTooMuch;

  size_t at = 0;
  while (at < fragments_ && offsets_[at] < h.offset) ++at;
  if (Overlaps(at, h.offset, h.count)) return kDropped;
  Insert(at, h.offset, h.count);
  if (!h.more) {
    seen_last_ = true;
    status_ = h.status;
    version_ = h.version;
  }
  const size_t end = static_cast<size_t>(h.offset) + h.count;
  // The buffer grows to the new fragment's end. Gaps are zero-filled until their fragments arrive.
  if (data_.size() < end) data_.resize(end, '\0');
  if (h.count > 0) std::memcpy(&data_[h.offset], datagram + kHeaderLen, h.count);
  if (!Whole()) return kStored;
  // The arrays are sorted, so the last entry ends the response.
  size_ = static_cast<size_t>(offsets_[fragments_ - 1]) + counts_[fragments_ - 1];
  return kComplete;
}

// A duplicate offset, or a fragment reaching into its neighbours.
bool Reassembly::Overlaps(size_t at, uint16_t offset, uint16_t count) const {
  // A repeated offset counts as a duplicate even when its count is zero.
  if (at < fragments_ && offsets_[at] == offset) return true;
  if (at > 0 && static_cast<size_t>(offsets_[at - 1]) + counts_[at - 1] > offset) return true;
  return at < fragments_ && static_cast<size_t>(offset) + count > offsets_[at];
}

void Reassembly::Insert(size_t at, uint16_t offset, uint16_t count) {
  for (size_t i = fragments_; i > at; --i) {
    offsets_[i] = offsets_[i - 1];
    counts_[i] = counts_[i - 1];
  }
  offsets_[at] = offset;
  counts_[at] = count;
  ++fragments_;
}

// The last fragment seen and no hole from offset 0 on.
bool Reassembly::Whole() const {
  // When seen_last_ is set, at least one fragment has been inserted, because the flag is only set
  // after Insert; offsets_[0] is therefore valid.
  if (!seen_last_ || offsets_[0] != 0) return false;
  for (size_t i = 1; i < fragments_; ++i) {
    if (static_cast<size_t>(offsets_[i - 1]) + counts_[i - 1] != offsets_[i]) return false;
  }
  return true;
}

}  // namespace ntpq
