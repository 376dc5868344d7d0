// Words in memory shared by the processes of a device, read without a lock
// and changed by one writer at a time (the writers' lock is the caller's).
// A sequence counter tells a reader whether a writer changed the words while
// it read them: odd while a change is in progress.
//
// No fences: a writer makes the sequence odd, then stores every word with
// release, so that a reader whose acquire load sees one new word also sees
// the odd (or a later) sequence when it checks the sequence again; the
// writer's last store (sequence even again) releases all words at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sim {

static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared words must be lock-free");

// Copies n words into out as one writer left them. False when a writer stays
// in the middle of a change (it died): the caller takes the writers' lock and
// calls SeqRepair before it reads again.
bool SeqTryRead(const std::atomic<uint32_t>& sequence, const std::atomic<uint32_t>* words,
                size_t n, uint32_t* out);

// Stores n words as one change; the caller holds the writers' lock.
void SeqWrite(std::atomic<uint32_t>& sequence, std::atomic<uint32_t>* words, size_t n,
              const uint32_t* in);

// Under the writers' lock: ends a change a dead writer left open, so that
// readers take the words as they are. Words are read with SeqLockedRead.
void SeqRepair(std::atomic<uint32_t>& sequence);

// Under the writers' lock: the words need no sequence check.
void SeqLockedRead(const std::atomic<uint32_t>* words, size_t n, uint32_t* out);

}  // namespace sim
