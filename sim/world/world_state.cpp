/*
 * Keeps a device root's world parameters in a shared mapped record of 32-bit words: a magic
 * marker, a sequence count and the packed WorldParams. Readers copy the words through the
 * seq_words protocol without a lock, falling back to the writer slot lock when that read fails;
 * every write goes through Update, which repacks all words under the slot lock and then wakes
 * futex waiters on the sequence. True time comes from host time through the anchors and speed,
 * unless a virtual time is active. PlaceWorld, SetWorldSpeed and ScheduleWorldLeap are
 * read-modify-write changes made through Update.
 */
#include "sim/world/world_state.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "sim/board/seq_words.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/mul_div.h"
#include "sim/world/utc_scale.h"
#include "sim/world/virtual_time.h"

namespace sim {

struct WorldState::Mapped {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> sequence;  // odd while a writer changes the words; waited on
  // Eight header words, then three words for each leap slot.
  std::atomic<uint32_t> words[8 + 3 * kMaxWorldLeaps];
};

namespace {

constexpr uint32_t kMagic = 0x4b574c31;  // "KWL1"
constexpr size_t kWords = 8 + 3 * kMaxWorldLeaps;
constexpr size_t kWriterSlot = 0;

// Low half first, then high half; -1 becomes two words of all ones, and Get64 rebuilds -1 from
// them.
void Put64(uint32_t* words, int64_t value) {
  uint64_t bits = static_cast<uint64_t>(value);
  words[0] = static_cast<uint32_t>(bits);
  words[1] = static_cast<uint32_t>(bits >> 32);
}

int64_t Get64(const uint32_t* words) {
  return static_cast<int64_t>(static_cast<uint64_t>(words[1]) << 32 | words[0]);
}

// Words 0 to 5 hold the three 64-bit fields, 6 the speed, 7 the leap count, then each leap takes
// utc_s in two words and direction in one; every slot is written, used or not.
void Pack(const WorldParams& p, uint32_t* words) {
  Put64(words + 0, p.anchor_host_ns);
  Put64(words + 2, p.anchor_true_ns);
  Put64(words + 4, p.placement_ns);
  words[6] = p.speed;
  words[7] = p.leap_count;
  for (size_t i = 0; i < kMaxWorldLeaps; ++i) {
    Put64(words + 8 + 3 * i, p.leaps[i].utc_s);
    words[10 + 3 * i] = static_cast<uint32_t>(p.leaps[i].direction);
  }
}

WorldParams Unpack(const uint32_t* words) {
  WorldParams p;
  p.anchor_host_ns = Get64(words + 0);
  p.anchor_true_ns = Get64(words + 2);
  p.placement_ns = Get64(words + 4);
  // Clamping keeps a zero or out-of-range speed from reaching HostSpanOf, where speed is a
  // divisor.
  p.speed = std::min(std::max(words[6], kMinSpeed), kMaxSpeed);
  // Readers never index past the leap table even if the stored count is larger.
  p.leap_count = std::min<uint32_t>(words[7], kMaxWorldLeaps);
  for (size_t i = 0; i < kMaxWorldLeaps; ++i) {
    p.leaps[i].utc_s = Get64(words + 8 + 3 * i);
    // A direction of -1 is stored as an all-ones word and casts back to -1.
    p.leaps[i].direction = static_cast<int32_t>(words[10 + 3 * i]);
  }
  return p;
}

long Futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout) {
  return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr, 0);
}

}  // namespace

int64_t HostNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSec + ts.tv_nsec;
}

int64_t TrueAtHost(const WorldParams& params, int64_t host_ns) {
  int64_t elapsed = host_ns - params.anchor_host_ns;
  // Example: anchor_host 1000 s, anchor_true 500 s, speed 2000, host 1010 s: elapsed 10 s gives
  // true time 520 s.
  if (params.speed == kSpeedUnit) return params.anchor_true_ns + elapsed;
  return params.anchor_true_ns + MulDiv(elapsed, params.speed, kSpeedUnit);
}

int64_t HostSpanOf(const WorldParams& params, int64_t true_span) {
  if (true_span <= 0) return 0;
  if (params.speed == kSpeedUnit) return true_span;
  QuotientRemainder qr = MulDivFloor(true_span, kSpeedUnit, params.speed);
  // Rounded up so a wait of this length covers the span: speed 3000 and span 10 ns give 3 with
  // remainder 1000, so 4 ns.
  return qr.quotient + (qr.remainder != 0 ? 1 : 0);
}

WorldParams FreshWorld(int64_t host_ns) {
  WorldParams params;
  params.anchor_host_ns = host_ns;
  params.anchor_true_ns = host_ns;
  return params;
}

WorldState::WorldState(const std::string& path)
    : mapping_(SharedMapping::Open(path, sizeof(Mapped), 1, true)) {
  // A file that cannot be mapped gives a private world that only this object sees.
  if (!mapping_) mapping_ = SharedMapping::Private(sizeof(Mapped), 1);
  mapped_ = static_cast<Mapped*>(mapping_->data());
  // The unlocked check skips the lock once the world is set up; the check under the lock makes one
  // process write the fresh world, and the magic is stored last with release order so anyone who
  // sees it sees the words.
  if (mapped_->magic.load(std::memory_order_acquire) != kMagic) {
    SlotLock lock(*mapping_, kWriterSlot);
    if (mapped_->magic.load(std::memory_order_relaxed) != kMagic) {
      uint32_t words[kWords];
      Pack(FreshWorld(HostNow()), words);
      SeqWrite(mapped_->sequence, mapped_->words, kWords, words);
      mapped_->magic.store(kMagic, std::memory_order_release);
    }
  }
}

WorldState::~WorldState() = default;

WorldParams WorldState::Load() const {
  uint32_t change = 0;
  return Load(&change);
}

WorldParams WorldState::Load(uint32_t* change) const {
  uint32_t words[kWords];
  *change = mapped_->sequence.load(std::memory_order_acquire);
  if (!SeqTryRead(mapped_->sequence, mapped_->words, kWords, words)) {
    // When the unlocked read fails, SeqRepair runs on the count and the words are read again under
    // the writer lock.
    SlotLock lock(*mapping_, kWriterSlot);
    SeqRepair(mapped_->sequence);
    SeqLockedRead(mapped_->words, kWords, words);
    *change = mapped_->sequence.load(std::memory_order_relaxed);
  }
  return Unpack(words);
}

int64_t WorldState::TrueNow() const {
  int64_t now = 0;
  // An active virtual time overrides the host-based calculation for every world.
  if (VirtualNow(&now)) return now;
  WorldParams params = Load();
  return TrueAtHost(params, HostNow());
}

void WorldState::Update(const std::function<void(WorldParams&)>& change) {
  {
    SlotLock lock(*mapping_, kWriterSlot);
    uint32_t words[kWords];
    SeqLockedRead(mapped_->words, kWords, words);
    WorldParams params = Unpack(words);
    change(params);
    Pack(params, words);
    SeqWrite(mapped_->sequence, mapped_->words, kWords, words);
  }
  // The wake follows the unlock; waiters compare the count they loaded with the new one.
  Futex(&mapped_->sequence, FUTEX_WAKE, INT_MAX, nullptr);
}

void WorldState::WaitForChange(uint32_t change, int64_t host_ns) const {
  // A non-positive span returns at once without a system call.
  if (host_ns <= 0) return;
  timespec timeout;
  timeout.tv_sec = static_cast<time_t>(host_ns / kNsPerSec);
  timeout.tv_nsec = static_cast<long>(host_ns % kNsPerSec);
  // Returns at once when the count has moved on; EINTR and EAGAIN end the
  // wait early, and the caller looks again.
  Futex(&mapped_->sequence, FUTEX_WAIT, change, &timeout);
}

void PlaceWorld(WorldState& world, int64_t utc_ns) {
  int64_t virtual_now = 0;
  bool is_virtual = VirtualNow(&virtual_now);
  int64_t host = HostNow();
  world.Update([&](WorldParams& p) {
    // Under virtual time the anchors are left alone, since true time then comes from the
    // VirtualTime; otherwise they are re-anchored at the present true time, which therefore does
    // not jump.
    int64_t now = is_virtual ? virtual_now : TrueAtHost(p, host);
    if (!is_virtual) {
      p.anchor_true_ns = now;
      p.anchor_host_ns = host;
    }
    // Example: true time 100 s, no leaps, utc_ns 1000 s give placement 900 s.
    p.placement_ns = ScaleOfUtc(p.leaps, p.leap_count, utc_ns) - now;
  });
}

bool SetWorldSpeed(WorldState& world, uint32_t speed) {
  if (speed < kMinSpeed || speed > kMaxSpeed) return false;
  int64_t host = HostNow();
  world.Update([&](WorldParams& p) {
    // Re-anchoring at the present true time before the speed changes keeps true time continuous.
    p.anchor_true_ns = TrueAtHost(p, host);
    p.anchor_host_ns = host;
    p.speed = speed;
  });
  return true;
}

bool ScheduleWorldLeap(WorldState& world, int64_t utc_s, int direction) {
  if (direction < -1 || direction > 1) return false;
  // FloorDiv rounds negatives down too: 90000 gives 86400, -1 gives -86400.
  int64_t midnight = FloorDiv(utc_s, 86400) * 86400;
  bool done = true;
  world.Update([&](WorldParams& p) {
    WorldLeap* end = p.leaps + p.leap_count;
    // The first leap at or after midnight is both the match and the insertion point that keeps the
    // table ascending.
    WorldLeap* at = std::find_if(p.leaps, end, [&](const WorldLeap& l) { return l.utc_s >= midnight; });
    bool same = at != end && at->utc_s == midnight;
    if (direction == 0) {
      // Removing a leap that is not scheduled changes nothing and still returns true.
      if (!same) return;
      std::copy(at + 1, end, at);
      --p.leap_count;
      // The freed slot is zeroed, so unused slots stay default.
      p.leaps[p.leap_count] = WorldLeap{};
      return;
    }
    if (!same) {
      if (p.leap_count == kMaxWorldLeaps) {
        done = false;
        return;
      }
      // The tail moves one slot right; there is room because the count is below kMaxWorldLeaps.
      std::copy_backward(at, end, end + 1);
      ++p.leap_count;
    }
    // A leap already on this midnight gets its direction replaced, so no midnight appears twice.
    at->utc_s = midnight;
    at->direction = direction;
  });
  return done;
}

}  // namespace sim
