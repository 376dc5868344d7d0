// The shared state of the device clock and its arithmetic.
#include "sim/clock/clock_state.h"

#include <cmath>

#include "sim/board/seq_words.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/wander.h"

namespace sim {

// The file's layout: 64-bit values as two 32-bit words each, since the words
// are read lock-free from several processes (seq_words.h) and a 32-bit board
// has no lock-free 64-bit loads on all cores.
struct ClockState::Mapped {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> sequence;  // odd while a writer changes the words
  std::atomic<uint32_t> words[28];
};

namespace {

constexpr uint32_t kMagic = 0x4b434c32;        // "KCL2"
constexpr uint32_t kFirstMagic = 0x4b434c31;   // "KCL1": offset, ppb frequency and slew only
constexpr size_t kWords = 28;
constexpr size_t kWriterSlot = 0;
// A reader rebases the clock when the wander since the last change spans
// more knots than this, so that no reading integrates a long stretch.
constexpr int64_t kCheckpointKnots = 2;

class Packer {
 public:
  explicit Packer(uint32_t* words) : words_(words) {}
  void Put32(uint32_t value) { words_[at_++] = value; }
  void Put64(int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    Put32(static_cast<uint32_t>(bits));
    Put32(static_cast<uint32_t>(bits >> 32));
  }

 private:
  uint32_t* words_;
  size_t at_ = 0;
};

class Unpacker {
 public:
  explicit Unpacker(const uint32_t* words) : words_(words) {}
  uint32_t Get32() { return words_[at_++]; }
  int64_t Get64() {
    uint64_t low = Get32();
    uint64_t high = Get32();
    return static_cast<int64_t>(high << 32 | low);
  }

 private:
  const uint32_t* words_;
  size_t at_ = 0;
};

void Pack(const ClockParams& p, uint32_t* words) {
  Packer out(words);
  out.Put64(p.ref_dev_ns);
  out.Put64(p.ref_dev_atto);
  out.Put64(p.ref_true_ns);
  out.Put64(p.set_freq);
  out.Put64(p.slew_ns);
  out.Put32(static_cast<uint32_t>(p.adjust_interval));
  out.Put32(p.time_base_enabled);
  out.Put32(p.osc_word);
  out.Put32(p.osc.type);
  out.Put64(p.osc.base);
  out.Put64(p.osc.per_volt);
  out.Put32(static_cast<uint32_t>(p.osc.neutral_uv));
  out.Put64(p.osc.wander);
  out.Put64(static_cast<int64_t>(p.osc.seed));
  out.Put64(p.osc.aging_per_day);
  out.Put64(p.osc.aging_origin_ns);
  out.Put32(0);
}

ClockParams Unpack(const uint32_t* words) {
  Unpacker in(words);
  ClockParams p;
  p.ref_dev_ns = in.Get64();
  p.ref_dev_atto = in.Get64();
  p.ref_true_ns = in.Get64();
  p.set_freq = in.Get64();
  p.slew_ns = in.Get64();
  p.adjust_interval = static_cast<int32_t>(in.Get32());
  p.time_base_enabled = in.Get32();
  p.osc_word = static_cast<uint16_t>(in.Get32());
  p.osc.type = in.Get32();
  p.osc.base = in.Get64();
  p.osc.per_volt = in.Get64();
  p.osc.neutral_uv = static_cast<int32_t>(in.Get32());
  p.osc.wander = in.Get64();
  p.osc.seed = static_cast<uint64_t>(in.Get64());
  p.osc.aging_per_day = in.Get64();
  p.osc.aging_origin_ns = in.Get64();
  return p;
}

// A clock file of the first layout: its offset, frequency and slew, with an
// ideal oscillator (the clock ran without one).
ClockParams UnpackFirstLayout(const uint32_t* words) {
  Unpacker in(words);
  ClockParams p;
  p.ref_dev_ns = in.Get64();
  p.ref_true_ns = in.Get64();
  p.set_freq = in.Get64() * kFreqPerPpb;
  p.slew_ns = in.Get64();
  p.osc.type = kIdealOscType;
  return p;
}

void Store(ClockState::Mapped* mapped, const ClockParams& params) {
  uint32_t words[kWords];
  Pack(params, words);
  SeqWrite(mapped->sequence, mapped->words, kWords, words);
}

ClockParams FreshClock() {
  ClockParams params;
  params.ref_true_ns = TrueNow();
  params.ref_dev_ns = params.ref_true_ns;
  params.osc = DefaultOscModel(params.ref_true_ns);
  return params;
}

// Reads the parameters; a change a dead writer left open is ended under the
// writers' lock first.
ClockParams LoadFrom(ClockState::Mapped* mapped, SharedMapping& mapping) {
  uint32_t words[kWords];
  if (!SeqTryRead(mapped->sequence, mapped->words, kWords, words)) {
    SlotLock lock(mapping, kWriterSlot);
    SeqRepair(mapped->sequence);
    SeqLockedRead(mapped->words, kWords, words);
  }
  return Unpack(words);
}

// The phase of the frequency error from `from` to `to` (from <= to).
FineNs ErrorPhase(const ClockParams& p, int64_t from, int64_t to) {
  FineNs phase = PhaseOf(p.set_freq + TimeBaseFrequency(p.adjust_interval, p.time_base_enabled != 0),
                         to - from);
  phase += OscPhase(p.osc, p.osc_word, from, to);
  return phase;
}

}  // namespace

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t TimeBaseFrequency(int32_t adjust_interval, bool enabled) {
  uint32_t bits = static_cast<uint32_t>(adjust_interval);
  int64_t interval = static_cast<int64_t>(bits & 0x7FFFFFFFu);
  if (!enabled || interval == 0) return 0;
  // The interval is counted in the time base's own nanoseconds: gaining 1 ns
  // in every `interval` it counts, it counts `interval` while interval - 1
  // pass (losing: interval + 1 pass), so each of its seconds holds exactly
  // 1e9 / interval ns of adjustment. Interval 1 with gain doubles the rate.
  if ((bits & 0x80000000u) != 0) return interval == 1 ? kFreqOne : kFreqOne / (interval - 1);
  return -(kFreqOne / (interval + 1));
}

FrequencyParts FrequencyAt(const ClockParams& params, int64_t true_ns) {
  FrequencyParts parts;
  parts.oscillator = OscErrorAt(params.osc, params.osc_word, true_ns);
  parts.time_base = TimeBaseFrequency(params.adjust_interval, params.time_base_enabled != 0);
  parts.set = params.set_freq;
  return parts;
}

int64_t SlewAppliedAt(const ClockParams& params, int64_t true_ns) {
  int64_t elapsed = true_ns - params.ref_true_ns;
  if (elapsed <= 0 || params.slew_ns == 0) return 0;
  int64_t budget = elapsed / (1000000 / kSlewPpm);
  int64_t magnitude = params.slew_ns < 0 ? -params.slew_ns : params.slew_ns;
  if (budget > magnitude) budget = magnitude;
  return params.slew_ns < 0 ? -budget : budget;
}

FineNs DeviceFineTimeAt(const ClockParams& params, int64_t true_ns) {
  FineNs device;
  device.ns = params.ref_dev_ns + (true_ns - params.ref_true_ns) + SlewAppliedAt(params, true_ns);
  device.atto = params.ref_dev_atto;
  if (true_ns >= params.ref_true_ns) {
    device += ErrorPhase(params, params.ref_true_ns, true_ns);
  } else {
    device += -ErrorPhase(params, true_ns, params.ref_true_ns);
  }
  return device;
}

int64_t DeviceTimeAt(const ClockParams& params, int64_t true_ns) {
  return DeviceFineTimeAt(params, true_ns).ns;
}

ClockParams Rebase(const ClockParams& params, int64_t true_ns) {
  ClockParams moved = params;
  FineNs device = DeviceFineTimeAt(params, true_ns);
  moved.ref_dev_ns = device.ns;
  moved.ref_dev_atto = device.atto;
  moved.slew_ns = params.slew_ns - SlewAppliedAt(params, true_ns);
  moved.ref_true_ns = true_ns;
  return moved;
}

int64_t TrueSpanOf(const ClockParams& params, int64_t device_ns) {
  if (device_ns <= 0) return 0;
  double error = static_cast<double>(FrequencyAt(params, params.ref_true_ns).Total());
  double rate = 1.0 + error / static_cast<double>(kFreqOne);
  if (rate <= 0.0) return device_ns;
  // Rounded up and at least 1 ns: a wait for the last nanosecond of a fast
  // clock must let true time advance, or a waiter under virtual time would
  // wait for nothing again and again.
  const int64_t span = static_cast<int64_t>(std::ceil(static_cast<double>(device_ns) / rate));
  return span > 0 ? span : 1;
}

bool WantsCheckpoint(const ClockParams& params, int64_t true_ns) {
  return params.osc.wander != 0 && true_ns - params.ref_true_ns > kCheckpointKnots * kWanderKnotNs;
}

bool ReadClockFile(const std::string& path, ClockParams* params) {
  std::unique_ptr<SharedMapping> mapping =
      SharedMapping::Open(path, sizeof(ClockState::Mapped), 1, false);
  if (!mapping) return false;
  auto* mapped = static_cast<ClockState::Mapped*>(mapping->data());
  uint32_t magic = mapped->magic.load(std::memory_order_acquire);
  if (magic == kFirstMagic) {
    uint32_t words[kWords];
    SeqLockedRead(mapped->words, kWords, words);
    *params = UnpackFirstLayout(words);
    return true;
  }
  if (magic != kMagic) return false;
  *params = LoadFrom(mapped, *mapping);
  return true;
}

ClockState::ClockState(const std::string& path)
    : mapping_(SharedMapping::Open(path, sizeof(Mapped), 1, true)) {
  // No usable file: a clock of this object alone.
  if (!mapping_) mapping_ = SharedMapping::Private(sizeof(Mapped), 1);
  mapped_ = static_cast<Mapped*>(mapping_->data());
  if (mapped_->magic.load(std::memory_order_acquire) != kMagic) {
    SlotLock lock(*mapping_, kWriterSlot);
    uint32_t magic = mapped_->magic.load(std::memory_order_relaxed);
    if (magic != kMagic) {
      ClockParams params = FreshClock();
      if (magic == kFirstMagic) {
        uint32_t words[kWords];
        SeqLockedRead(mapped_->words, kWords, words);
        params = UnpackFirstLayout(words);
      }
      Store(mapped_, params);
      mapped_->magic.store(kMagic, std::memory_order_release);
    }
  }
}

ClockState::~ClockState() = default;

ClockParams ClockState::Load() const { return LoadFrom(mapped_, *mapping_); }

void ClockState::Update(const std::function<void(ClockParams&)>& change) {
  SlotLock lock(*mapping_, kWriterSlot);
  uint32_t words[kWords];
  SeqLockedRead(mapped_->words, kWords, words);
  ClockParams params = Unpack(words);
  change(params);
  Store(mapped_, params);
}

}  // namespace sim
