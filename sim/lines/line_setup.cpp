/*
 * Sets up the clocks, wiring and hands of a simulated clock line for orbsim line, and loads a line
 * for display. Every change goes through ChangeLine, which holds the state file's lock through
 * HeldLines, brings the line up to the true instant with AdvanceLine, applies the change and then
 * publishes the line's current. LoadLine advances the line under the same lock and hands out a
 * copy.
 */
#include "sim/lines/line_setup.h"

#include "sim/clock/clock_state.h"
#include "sim/lines/impulse_clocks.h"
#include "sim/lines/line_current.h"
#include "sim/lines/line_driver.h"
#include "sim/lines/line_file.h"

namespace sim {
namespace {

// Forgets what the clocks showed and took.
void ResetClocks(LineRecord& line) {
  // A zeroed record with last_kind kUnknown matches how a freshly laid-out state file starts.
  LineRecord fresh{};
  fresh.last_kind = static_cast<uint8_t>(KrlKind::kUnknown);
  // The driver's part stays.
  fresh.drive = line.drive;
  fresh.limit_param = line.limit_param;
  fresh.pulse_polarity = line.pulse_polarity;
  fresh.krl_on_ns = line.krl_on_ns;
  fresh.pulse_start_ns = line.pulse_start_ns;
  for (int i = 0; i < 2; ++i) fresh.queue[i] = line.queue[i];
  // Wiring belongs to the line, not to the clocks, so it survives a change of clocks.
  fresh.wiring = line.wiring;
  line = fresh;
}

// Runs `change` on the line brought up to now, then publishes its current.
template <typename Change>
int ChangeLine(const Board& board, int number, Change change) {
  // Lines are numbered 1 to kClockLines; any other number fails before the file is opened.
  if (number < 1 || number > kClockLines) return -1;
  HeldLines lines(board);
  if (!lines.ok()) return -1;
  LineRecord& line = lines.line(number);
  // Advancing first lets the old clocks take everything up to now before the change applies.
  AdvanceLine(line, TrueNow());
  change(line);
  // Clocks and wiring set the line's current, so it is published after the change.
  PublishLineCurrent(board, number, line);
  return 0;
}

}  // namespace

int SetLineClocks(const Board& board, int line, const LineClocks& clocks) {
  if (clocks.count > kMaxLineClocks) return -1;
  return ChangeLine(board, line, [&](LineRecord& record) {
    // The clock count is not part of the match, so only adding or removing clocks keeps what they
    // show.
    const bool same = record.kind == static_cast<uint8_t>(clocks.kind) &&
                      record.step_half_s == clocks.step_half_s && record.dial_s == clocks.dial_s;
    if (!same) ResetClocks(record);
    record.kind = static_cast<uint8_t>(clocks.kind);
    record.step_half_s = clocks.step_half_s;
    record.dial_s = clocks.dial_s;
    // With the same clocks, 4 already there and 6 asked for, clocks 4 and 5 copy clock 0;
    // otherwise every clock from 1 copies the reset clock 0; a shrinking count copies nothing.
    for (uint32_t i = same ? record.clock_count : 1; i < clocks.count; ++i) record.hands[i] = record.hands[0];
    record.clock_count = clocks.count;
  });
}

int SetLineWiring(const Board& board, int line, LineWiring wiring) {
  return ChangeLine(board, line, [&](LineRecord& record) { record.wiring = static_cast<uint8_t>(wiring); });
}

int SetLineHands(const Board& board, int line, int64_t dial_seconds, int polarity, int index) {
  if (polarity < 0 || polarity > 1 || index >= kMaxLineClocks) return -1;
  return ChangeLine(board, line,
                    [&](LineRecord& record) { SetImpulseHands(record, dial_seconds, polarity, index); });
}

bool LoadLine(const Board& board, int line, LineRecord* record, int64_t* now) {
  if (line < 1 || line > kClockLines) return false;
  HeldLines lines(board);
  if (!lines.ok()) return false;
  *now = TrueNow();
  AdvanceLine(lines.line(line), *now);
  *record = lines.line(line);
  return true;
}

}  // namespace sim
