#include "sim/lines/line_driver.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/clock/clock_state.h"
#include "sim/lines/dcf_line_clocks.h"
#include "sim/lines/impulse_clocks.h"
#include "sim/lines/krl_clocks.h"
#include "sim/lines/line_current.h"
#include "sim/lines/line_file.h"
#include "sim/world/world_state.h"

namespace sim {
namespace {

enum Command : uint8_t {
  kOff = 0,
  kKrlOn = 1,
  kMarkStart0 = 2,
  kMarkStart1 = 3,
  kNowStart0 = 4,  // DCF clocks: end
  kNowStart1 = 5,  // DCF clocks: end
  kEnd = 6,
  kDcfStart = 7,
};

constexpr int64_t kNsPerUs = 1000;
// How long after a second mark the daemon takes the second as begun.
constexpr int64_t kMarkLateNs = 70000000;

int Fail(int error) {
  errno = error;
  return -1;
}

void PutLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The device clock at a true instant.
int64_t DeviceNsAt(const Board& board, int64_t true_ns) {
  ClockParams clock;
  const int64_t placement = WorldState(board.StatePath(kWorldFile)).Load().placement_ns;
  const int64_t device = ReadClockFile(board.StatePath(kClockFile), &clock) ? DeviceTimeAt(clock, true_ns) : true_ns;
  return device + placement;
}

// The device second whose mark starts a pulse that waits for one from
// `now` on: the device clock's next whole second, or 0 (at once) for an
// impulse within the first kMarkLateNs of a second. The daemon waits for the
// second right after it sends a single impulse and, taking a second that
// began that short while ago as begun, times the impulse from then on. (The
// DCF loop sends its start half a second before it waits: that pulse is the
// next mark's.)
int64_t MarkSecond(const Board& board, const LineRecord& line, int64_t now) {
  const int64_t device = DeviceNsAt(board, now);
  const int64_t second = FloorDiv(device, kNsPerSec);
  const bool impulse = static_cast<LineClockKind>(line.kind) != LineClockKind::kDcf;
  return impulse && device - second * kNsPerSec < kMarkLateNs ? 0 : second + 1;
}

// The true instant of the mark of device second `second` (ahead) on the
// clock as it runs at `now`.
int64_t MarkInstant(const Board& board, int64_t now, int64_t second) {
  return now + (second * kNsPerSec - DeviceNsAt(board, now));
}

bool Receives(const LineRecord& line) {
  return static_cast<LineWiring>(line.wiring) == LineWiring::kOk && line.clock_count > 0;
}

// The impulse or DCF pulse running ends now.
void EndPulse(LineRecord& line, int64_t now) {
  if (static_cast<LineDrive>(line.drive) != LineDrive::kPulse) return;
  line.drive = static_cast<uint8_t>(LineDrive::kIdle);
  if (line.pulse_start_ns > now || !Receives(line)) return;
  const int64_t length = now - line.pulse_start_ns;
  switch (static_cast<LineClockKind>(line.kind)) {
    case LineClockKind::kImpulse:
      ApplyImpulse(line, length, line.pulse_polarity);
      break;
    case LineClockKind::kDcf:
      RecordLinePulse(line, line.pulse_start_ns, length);
      break;
    default:
      break;
  }
}

// The pulse starts at the mark of device second `mark_s`, or now for 0.
void SetPulseMark(const Board& board, LineRecord& line, int64_t now, int64_t mark_s) {
  line.pulse_mark_s = mark_s;
  line.pulse_start_ns = mark_s == 0 ? now : MarkInstant(board, now, mark_s);
}

void StartPulse(const Board& board, LineRecord& line, int64_t now, int64_t mark_s, int polarity, uint8_t parameter) {
  line.drive = static_cast<uint8_t>(LineDrive::kPulse);
  SetPulseMark(board, line, now, mark_s);
  line.pulse_polarity = static_cast<uint8_t>(polarity);
  line.limit_param = parameter;
}

void StopKrl(LineRecord& line) {
  if (static_cast<LineDrive>(line.drive) != LineDrive::kKrl) return;
  line.drive = static_cast<uint8_t>(LineDrive::kIdle);
  for (QueuedTelegram& queued : line.queue) queued.used = 0;  // cut off
}

int64_t CycleAt(const LineRecord& line, int64_t now) { return FloorDiv(now - line.krl_on_ns, kKrlCycleNs); }

int Apply(const Board& board, LineRecord& line, uint8_t command, uint8_t parameter, int64_t now) {
  const bool dcf_clocks = static_cast<LineClockKind>(line.kind) == LineClockKind::kDcf;
  switch (command) {
    case kOff:
      EndPulse(line, now);
      StopKrl(line);
      return 0;
    case kKrlOn:
      EndPulse(line, now);
      StopKrl(line);
      line.drive = static_cast<uint8_t>(LineDrive::kKrl);
      line.krl_on_ns = now;
      line.limit_param = parameter;
      return 0;
    case kMarkStart0:
    case kMarkStart1:
    case kDcfStart:
      EndPulse(line, now);
      StopKrl(line);
      StartPulse(board, line, now, MarkSecond(board, line, now), command == kMarkStart1 ? 1 : 0, parameter);
      return 0;
    case kNowStart0:
    case kNowStart1:
      EndPulse(line, now);
      if (dcf_clocks) return 0;
      StopKrl(line);
      StartPulse(board, line, now, 0, command - kNowStart0, parameter);
      return 0;
    case kEnd:
      EndPulse(line, now);
      return 0;
    default:
      return Fail(EINVAL);
  }
}

bool ValidLine(uint8_t line) { return line == 1 || line == 2; }

class LineControlDevice : public Device {
 public:
  explicit LineControlDevice(const Board& board) : board_(board) {}
  ssize_t Write(const void* buf, size_t n) override {
    if (n != kLineControlSize) return Fail(EINVAL);
    uint8_t message[kLineControlSize];
    std::memcpy(message, buf, n);
    return ControlLine(board_, message);
  }

 private:
  Board board_;
};

class LineSignalDevice : public Device {
 public:
  explicit LineSignalDevice(const Board& board) : board_(board) {}
  ssize_t Write(const void* buf, size_t n) override {
    if (n != kLineTelegramSize) return Fail(EINVAL);
    uint8_t telegram[kLineTelegramSize];
    std::memcpy(telegram, buf, n);
    return WriteLineTelegram(board_, telegram) == 0 ? static_cast<ssize_t>(n) : -1;
  }
  ssize_t Read(void* buf, size_t n) override {
    if (n < kLineStatusSize) return Fail(EINVAL);
    uint8_t status[kLineStatusSize];
    if (ReadLineStatus(board_, status) != 0) return -1;
    std::memcpy(buf, status, kLineStatusSize);
    return static_cast<ssize_t>(kLineStatusSize);
  }

 private:
  Board board_;
};

}  // namespace

void AdvanceLine(LineRecord& line, int64_t now) {
  if (static_cast<LineDrive>(line.drive) == LineDrive::kKrl) {
    // In the order of their cycles: at most one being sent and one waiting.
    if (line.queue[0].used && line.queue[1].used && line.queue[1].cycle < line.queue[0].cycle) {
      std::swap(line.queue[0], line.queue[1]);
    }
    for (QueuedTelegram& queued : line.queue) {
      if (!queued.used) continue;
      const int64_t end = line.krl_on_ns + (queued.cycle + 1) * kKrlCycleNs;
      if (end > now) break;
      queued.used = 0;
      if (Receives(line) && static_cast<LineClockKind>(line.kind) == LineClockKind::kKrl) {
        TakeKrlTelegram(line, queued.cells, end);
      }
    }
  }
  AdvanceKrlClocks(line, now);
}

void FollowDeviceClock(const Board& board, int64_t now) {
  HeldLines lines(board, false);
  if (!lines.ok()) return;  // no line was used yet
  for (int n = 1; n <= kClockLines; ++n) {
    LineRecord& line = lines.line(n);
    if (static_cast<LineDrive>(line.drive) != LineDrive::kPulse || line.pulse_mark_s == 0) continue;
    if (line.pulse_start_ns <= now) continue;  // started already
    // The mark of the clock as it runs now, where the daemon's wait for the
    // second (its sleeps are spans) ends: after a step back across whole
    // seconds an earlier second than the one the pulse waited for.
    SetPulseMark(board, line, now, MarkSecond(board, line, now));
  }
}

int ControlLine(const Board& board, const uint8_t (&message)[kLineControlSize]) {
  if (!ValidLine(message[0])) return Fail(EINVAL);
  HeldLines lines(board);
  if (!lines.ok()) return Fail(EIO);
  const int64_t now = TrueNow();
  LineRecord& line = lines.line(message[0]);
  AdvanceLine(line, now);
  if (Apply(board, line, message[1], message[2], now) != 0) return -1;
  PublishLineCurrent(board, message[0], line);
  return 0;
}

int WriteLineTelegram(const Board& board, const uint8_t (&telegram)[kLineTelegramSize]) {
  if (!ValidLine(telegram[0])) return Fail(EINVAL);
  HeldLines lines(board);
  if (!lines.ok()) return Fail(EIO);
  const int64_t now = TrueNow();
  LineRecord& line = lines.line(telegram[0]);
  AdvanceLine(line, now);
  lines.file().status_line = telegram[0];
  if (static_cast<LineDrive>(line.drive) != LineDrive::kKrl) return 0;  // nothing is sent
  const int64_t cycle = CycleAt(line, now) + 1;
  QueuedTelegram* target = nullptr;
  for (QueuedTelegram& queued : line.queue) {
    if (queued.used && queued.cycle == cycle) target = &queued;  // the last write wins
  }
  for (QueuedTelegram& queued : line.queue) {
    if (target == nullptr && !queued.used) target = &queued;
  }
  if (target == nullptr) return Fail(EIO);  // cannot be: one is being sent at most
  *target = QueuedTelegram{};
  target->cycle = cycle;
  uint8_t written[kKrlWrittenBytes];
  std::memcpy(written, telegram + 1, kKrlWrittenBytes);
  CompleteKrlCells(written, target->cells);
  target->used = 1;
  return 0;
}

int ReadLineStatus(const Board& board, uint8_t (&status)[kLineStatusSize]) {
  HeldLines lines(board);
  if (!lines.ok()) return Fail(EIO);
  const int64_t now = TrueNow();
  for (int n = 1; n <= kClockLines; ++n) AdvanceLine(lines.line(n), now);
  int krl = static_cast<int>(lines.file().status_line);
  for (int n = 1; krl == 0 && n <= kClockLines; ++n) {
    if (static_cast<LineDrive>(lines.line(n).drive) == LineDrive::kKrl) krl = n;
  }
  std::memset(status, 0, kLineStatusSize);
  if (krl != 0 && static_cast<LineDrive>(lines.line(krl).drive) == LineDrive::kKrl) {
    const LineRecord& line = lines.line(krl);
    const int64_t cell = FloorDiv(now - line.krl_on_ns, kKrlCellNs) % kKrlCells;
    status[0] = static_cast<uint8_t>(cell);
  }
  for (int n = 1; n <= kClockLines; ++n) {
    if (LineFault(lines.line(n))) status[1] = static_cast<uint8_t>(status[1] | 1u << (n - 1));
  }
  const int64_t device = DeviceNsAt(board, now);
  const int64_t seconds = FloorDiv(device, kNsPerSec);
  PutLe32(status + 2, static_cast<uint32_t>(seconds));
  PutLe32(status + 6, static_cast<uint32_t>((device - seconds * kNsPerSec) / kNsPerUs));
  return 0;
}

std::unique_ptr<Device> OpenLineControlDevice(const Board& board) { return std::make_unique<LineControlDevice>(board); }

std::unique_ptr<Device> OpenLineSignalDevice(const Board& board) { return std::make_unique<LineSignalDevice>(board); }

}  // namespace sim
