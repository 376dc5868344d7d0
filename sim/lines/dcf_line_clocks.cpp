/*
 * Keeps a line's DCF pulses in a ring of kDcfLinePulses slots indexed by a running total, and
 * turns the kept ones into decoded minutes. RecordLinePulse overwrites the oldest slot once the
 * ring is full. DecodeLineMinutes replays the kept pulses, oldest first, through DecodeDcfPulses.
 * It then anchors each minute on the start of the pulse it is labelled with. DcfShownNs runs the
 * newest fault-free minute on from that anchor.
 */
#include "sim/lines/dcf_line_clocks.h"

#include "sim/clock/clock_state.h"
#include "sim/receivers/civil_time.h"

namespace sim {
namespace {

constexpr int64_t kNsPerMs = 1000000;

}  // namespace

void RecordLinePulse(LineRecord& line, int64_t start_ns, int64_t length_ns) {
  LinePulse& pulse = line.pulses[line.pulse_total % kDcfLinePulses];
  pulse = LinePulse{};
  pulse.start_ns = start_ns;
  // Rounds to the nearest ms: 1,499,999 ns gives 1 ms and 1,500,000 ns gives 2 ms. Lengths above
  // 65535 ms are clamped to fit the 16-bit field.
  const int64_t ms = (length_ns + kNsPerMs / 2) / kNsPerMs;
  pulse.length_ms = static_cast<uint16_t>(ms > 0xFFFF ? 0xFFFF : ms);
  ++line.pulse_total;
}

std::vector<LineDcfMinute> DecodeLineMinutes(const LineRecord& line) {
  // Once the ring has wrapped, only the last kDcfLinePulses pulses survive, and the loop starts at
  // the oldest of them.
  const uint64_t kept = line.pulse_total < kDcfLinePulses ? line.pulse_total : kDcfLinePulses;
  std::vector<DcfPulse> pulses;
  for (uint64_t i = line.pulse_total - kept; i < line.pulse_total; ++i) {
    const LinePulse& stored = line.pulses[i % kDcfLinePulses];
    DcfPulse pulse;
    pulse.start_ns = stored.start_ns;
    pulse.length_ms = stored.length_ms;
    // The running number i, not the slot, goes to the decoder, so the slot can be found again as
    // label_s % kDcfLinePulses.
    pulse.label_s = static_cast<int64_t>(i);  // the pulse's number, to find its start again
    pulses.push_back(pulse);
  }
  std::vector<LineDcfMinute> minutes;
  for (const DcfMinute& minute : DecodeDcfPulses(pulses)) {
    LineDcfMinute entry;
    entry.minute = minute;
    const LinePulse& first = line.pulses[static_cast<uint64_t>(minute.label_s) % kDcfLinePulses];
    // The mark lies minute.seconds whole seconds after the start of the labelled pulse.
    entry.mark_ns = first.start_ns + int64_t{minute.seconds} * kNsPerSec;
    minutes.push_back(entry);
  }
  return minutes;
}

bool DcfShownNs(const LineRecord& line, int64_t now, int64_t* local_ns) {
  const std::vector<LineDcfMinute> minutes = DecodeLineMinutes(line);
  for (auto it = minutes.rbegin(); it != minutes.rend(); ++it) {
    const DcfMinute& m = it->minute;
    // Walks from the newest minute back, skipping any that is incomplete or has a parity, field or
    // season fault, and counts on from its mark with now - mark_ns.
    if (!m.complete || !m.parity_faults.empty() || !m.faults.empty() || !m.season_fault.empty()) continue;
    *local_ns = UtcSecondsOf(m.year, m.month, m.day, m.hour, m.minute, 0) * kNsPerSec + (now - it->mark_ns);
    return true;
  }
  return false;
}

}  // namespace sim
