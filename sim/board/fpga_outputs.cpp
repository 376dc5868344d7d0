#include "sim/board/fpga_outputs.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "sim/board/fpga.h"
#include "sim/board/shared_mapping.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/device_instant.h"
#include "sim/lines/line_driver.h"
#include "sim/world/world_state.h"

namespace sim {

namespace {

constexpr uint32_t kMagic = 0x50554c31;  // "PUL1"
constexpr size_t kLockSlot = 0;
// The next mark after one is searched this far at first: even a clock at a
// quarter of its rate reaches it within.
constexpr int64_t kSearchSpanNs = 4 * kNsPerSec;

// Fixed widths and explicit padding: 32- and 64-bit programs of a device
// share the file.
struct StoredMark {
  int64_t device_s;
  int64_t world_ns;
  uint32_t divider;
  uint16_t length_ms;
  uint16_t position_ms;
  uint8_t frequency_on;
  uint8_t reserved[7];
};
static_assert(sizeof(StoredMark) == 32, "fixed layout");

struct Ring {
  uint64_t total;  // marks ever recorded; the newest is at (total - 1) % kPulseRecordMarks
  uint64_t reserved;
  StoredMark marks[kPulseRecordMarks];
};

struct RecordFile {
  uint32_t magic;
  uint32_t reserved;
  int64_t emitted_to_ns;  // true time up to which the marks are recorded
  Ring rings[kFpgaOutputCount];
};

// The file lock excludes other processes; this lock the threads of this one
// (each access maps the file anew, with a lock of its own).
std::mutex& ProcessLock() {
  static std::mutex lock;
  return lock;
}

class HeldRecord {
 public:
  explicit HeldRecord(const Board& board)
      : process_lock_(ProcessLock()),
        mapping_(SharedMapping::Open(board.StatePath(kPulseRecordFile), sizeof(RecordFile), 1, true)) {
    // A board whose folder cannot be used keeps no record.
    if (mapping_) {
      mapping_->Lock(kLockSlot);
      file_ = static_cast<RecordFile*>(mapping_->data());
    }
  }
  ~HeldRecord() {
    if (mapping_) mapping_->Unlock(kLockSlot);
  }
  HeldRecord(const HeldRecord&) = delete;
  HeldRecord& operator=(const HeldRecord&) = delete;

  RecordFile* file() { return file_; }

 private:
  std::lock_guard<std::mutex> process_lock_;
  std::unique_ptr<SharedMapping> mapping_;
  RecordFile* file_ = nullptr;
};

void Append(Ring& ring, const PulseMark& mark) {
  StoredMark& stored = ring.marks[ring.total % kPulseRecordMarks];
  stored = StoredMark{};
  stored.device_s = mark.device_s;
  stored.world_ns = mark.world_ns;
  stored.divider = mark.divider;
  stored.length_ms = mark.length_ms;
  stored.position_ms = mark.position_ms;
  stored.frequency_on = mark.frequency_on ? 1 : 0;
  ++ring.total;
}

// The marks of one output from the registers taken at a mark; after the
// first mark of a catch-up the lengths are 0 (one shot).
PulseMark MarkOf(FpgaOutput output, const FpgaOutputRegisters& regs) {
  PulseMark mark;
  switch (output) {
    case FpgaOutput::kMain:
      mark.length_ms = regs.main_ms;
      break;
    case FpgaOutput::kOptical:
      mark.length_ms = regs.optical_ms;
      break;
    case FpgaOutput::kTimeChannel1:
      mark.length_ms = regs.tc1_length_ms;
      mark.position_ms = regs.tc1_position_ms;
      mark.frequency_on = (regs.tc1_mode & kFpgaTc1FrequencyBit) != 0;
      mark.divider = regs.tc1_divider;
      break;
  }
  return mark;
}

// Records the marks in (file->emitted_to_ns, now].
void CatchUp(const Board& board, RecordFile* file, int64_t now) {
  if (file->magic != kMagic) {
    // A fresh record starts now: the FPGA emitted nothing anyone kept before.
    std::memset(file, 0, sizeof(*file));
    file->magic = kMagic;
    file->emitted_to_ns = now;
    return;
  }
  const int64_t from = file->emitted_to_ns;
  if (now <= from) return;  // another caller went further already
  file->emitted_to_ns = now;
  if (!FpgaConfigured(board)) return;  // it emits nothing

  ClockParams clock;
  const int64_t placement = WorldState(board.StatePath(kWorldFile)).Load().placement_ns;
  const bool has_clock = ReadClockFile(board.StatePath(kClockFile), &clock);
  auto device_at = [&](int64_t true_ns) {
    return (has_clock ? DeviceTimeAt(clock, true_ns) : true_ns) + placement;
  };
  // The instant of the mark of a second, the mark before it being at `after`:
  // searched within a few seconds from there when the clock reaches it.
  auto instant_of = [&](int64_t second, int64_t after) {
    const int64_t target = second * kNsPerSec - placement;
    if (!has_clock) return target;
    int64_t until = now;
    if (now - after > kSearchSpanNs && DeviceTimeAt(clock, after + kSearchSpanNs) >= target) {
      until = after + kSearchSpanNs;
    }
    return TrueWhenDeviceReaches(clock, target, after, until);
  };
  // After a long silence only the ring's worth of marks before now is
  // worked out (even a clock at a quarter of its rate leaves more marks in
  // that span than the ring keeps); the first mark after `from` took the
  // programmed pulses with it.
  const int64_t horizon = static_cast<int64_t>(kPulseRecordMarks + 1) * kSearchSpanNs;
  const bool long_silence = now - from > horizon;
  const int64_t begin = long_silence ? now - horizon : from;
  const int64_t first = FloorDiv(device_at(begin), kNsPerSec) + 1;
  const int64_t last = FloorDiv(device_at(now), kNsPerSec);
  if (last < first && !long_silence) return;
  FpgaOutputRegisters regs;
  if (!LatchFpgaOutputs(board, &regs)) return;
  FpgaOutputRegisters later = regs;  // what the marks after the first find
  later.main_ms = 0;
  later.optical_ms = 0;
  later.tc1_length_ms = 0;
  if (long_silence) regs = later;

  // Marks the ring would drop at once are not worked out.
  const int64_t count = last - first + 1;
  const int64_t start = count > static_cast<int64_t>(kPulseRecordMarks)
                            ? last - static_cast<int64_t>(kPulseRecordMarks) + 1
                            : first;
  int64_t after = begin;
  if (start > first) {
    after = instant_of(start - 1, begin);
  }
  for (int64_t second = start; second <= last; ++second) {
    const int64_t at = instant_of(second, after);
    for (int output = 0; output < kFpgaOutputCount; ++output) {
      PulseMark mark = MarkOf(static_cast<FpgaOutput>(output), second == first ? regs : later);
      mark.device_s = second;
      mark.world_ns = at + placement;
      Append(file->rings[output], mark);
    }
    after = at;
  }
}

}  // namespace

void EmitFpgaMarksThen(const Board& board, int64_t now, const std::function<void()>& change) {
  HeldRecord record(board);
  if (record.file() != nullptr) CatchUp(board, record.file(), now);
  change();
  FollowDeviceClock(board, now);  // the clock lines' pulses waiting for a mark
}

void EmitFpgaMarks(const Board& board) {
  EmitFpgaMarksThen(board, TrueNow(), [] {});
}

std::vector<PulseMark> RecordedPulses(const Board& board, FpgaOutput output, size_t last) {
  HeldRecord record(board);
  std::vector<PulseMark> marks;
  RecordFile* file = record.file();
  if (file == nullptr) return marks;
  CatchUp(board, file, TrueNow());
  const Ring& ring = file->rings[static_cast<int>(output)];
  uint64_t kept = ring.total < kPulseRecordMarks ? ring.total : kPulseRecordMarks;
  if (last != 0 && last < kept) kept = last;
  for (uint64_t i = ring.total - kept; i < ring.total; ++i) {
    const StoredMark& stored = ring.marks[i % kPulseRecordMarks];
    PulseMark mark;
    mark.device_s = stored.device_s;
    mark.world_ns = stored.world_ns;
    mark.length_ms = stored.length_ms;
    mark.position_ms = stored.position_ms;
    mark.frequency_on = stored.frequency_on != 0;
    mark.divider = stored.divider;
    marks.push_back(mark);
  }
  return marks;
}

}  // namespace sim
