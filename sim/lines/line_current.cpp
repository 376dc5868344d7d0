/*
 * Models a clock line's current and fault flag from its line record, and puts the current onto the
 * line's A/D input as a raw value. A clock draws current only when the drive matches its kind; any
 * other pairing draws nothing.
 */
#include "sim/lines/line_current.h"

#include <cmath>

#include "sim/board/driver_devices.h"

namespace sim {
namespace {

// One raw step is about 0.2786 mA.
constexpr double kMaPerRaw = 0.45166015625 * 0.6167567567567568;
constexpr double kRawZeroMa = 10.0;
constexpr int kKrlLimitStepMa = 7;
constexpr int kPulseLimitStepMa = 10;

double PerClockMa(const LineRecord& line) {
  const auto kind = static_cast<LineClockKind>(line.kind);
  const auto drive = static_cast<LineDrive>(line.drive);
  if (drive == LineDrive::kKrl && kind == LineClockKind::kKrl) return kKrlClockMa;
  if (drive == LineDrive::kPulse && kind == LineClockKind::kImpulse) return kImpulseClockMa;
  if (drive == LineDrive::kPulse && kind == LineClockKind::kDcf) return kDcfClockMa;
  return 0.0;
}

}  // namespace

double LineCurrentMa(const LineRecord& line) {
  const auto wiring = static_cast<LineWiring>(line.wiring);
  if (static_cast<LineDrive>(line.drive) == LineDrive::kIdle || wiring == LineWiring::kOpen) return 0.0;
  if (wiring == LineWiring::kShort) return kShortCircuitMa;
  // A clock_count above kMaxLineClocks is capped, as elsewhere.
  const uint32_t clocks = line.clock_count < kMaxLineClocks ? line.clock_count : kMaxLineClocks;
  return PerClockMa(line) * clocks;
}

bool LineFault(const LineRecord& line) {
  const auto drive = static_cast<LineDrive>(line.drive);
  if (drive == LineDrive::kIdle) return false;
  if (static_cast<LineWiring>(line.wiring) == LineWiring::kShort) return true;
  const int step = drive == LineDrive::kKrl ? kKrlLimitStepMa : kPulseLimitStepMa;
  // With parameter 10 a KRL line allows 70 mA, so 24 clocks at 3 mA (72 mA) raise the fault. An
  // open line draws 0 and so never trips.
  return LineCurrentMa(line) > static_cast<double>(line.limit_param * step);
}

uint16_t LineCurrentRaw(double current_ma) {
  // Offsets by 10 mA and rounds: 0 mA gives 36 and 800 mA gives 2908. The result is clamped to
  // 1..4094.
  const long raw = std::lround((current_ma + kRawZeroMa) / kMaPerRaw);
  return static_cast<uint16_t>(raw < 1 ? 1 : raw > 4094 ? 4094 : raw);
}

// Any line other than 1 maps to channel 1.
int LineAdcChannel(int line) { return line == 1 ? 3 : 1; }

void PublishLineCurrent(const Board& board, int line, const LineRecord& record) {
  SetAdc(board, LineAdcChannel(line), LineCurrentRaw(LineCurrentMa(record)));
}

}  // namespace sim
