// The driver of the two clock lines behind "/dev/orb_7710_7" (control) and
// "/dev/orb_7710_8" (telegrams and status), and the slave clocks on the
// lines (orbsim line).
//
// Control, "/dev/orb_7710_7": one write of 3 bytes (line 1 or 2, command,
// parameter) returns 0; another size fails with EINVAL.
//   KRL line:     1 = on: the telegram cycles start at that instant (again
//                 from that instant when the line was on); parameter = the
//                 current limit / 7 mA. 0 = off.
//   Impulse line: 2 and 3 start an impulse of polarity 0 and 1 at the next
//                 second mark of the device clock, or at once when they
//                 come within the first 70 ms after a mark (the impulse of
//                 that mark: the daemon takes that second as begun and
//                 times the impulse from its command); 4 and 5 start a
//                 catch-up impulse of polarity 0 and 1 at once; 6 ends the
//                 impulse.
//                 The parameter of 2-5 is the current limit / 10 mA.
//   DCF line:     7, 2 and 3 start the second's pulse at the next second
//                 mark, also within the first 70 ms after a mark (the DCF
//                 loop sends its start half a second before it waits for
//                 the second); 4, 5 and 6 end it.
// Commands 4 and 5 end a pulse on a line whose clocks are DCF clocks and
// start a catch-up impulse on any other. A start command ends a pulse still
// running; 0 and 1 end it as well. An end command before the second mark of
// its start cancels the pulse.
//
// Telegrams, "/dev/orb_7710_8": a write of 13 bytes (the line, then cells
// 0-95 of the encoded telegram) returns 13. A KRL line that is on sends
// cycles of 99 bit cells of 20 ms (1.98 s) from its switch-on; a telegram
// written during cycle k is sent in cycle k + 1 (of several written before
// k + 1 begins the last one wins; a cycle without a new telegram sends
// nothing), and the clocks take it at the end of cycle k + 1: a time
// message means "this is the time at that instant". A telegram to a line
// that is off is dropped. The driver completes cells 96-98 itself
// (krl_cells.h).
//
// Status, a read of 10 bytes (or more; fewer fail with EINVAL) returns at
// once: byte 0 the cell being sent (0-98) of the KRL line last written to
// (or of line 1, 2 when none was written yet; 0 when that line is off),
// byte 1 the error flags (bit 0 line 1, bit 1 line 2; line_current.h),
// bytes 2-9 the device time of the read (seconds, microseconds; 32-bit
// each, least significant byte first).
//
// The second mark of a start command is the device clock's next whole
// second when the command arrives; after a change of the device clock before
// that mark the pulse waits for the next whole second of the clock as it
// runs after the change (the same second after a small change, the one after
// a step forward over the mark, an earlier one after a step back across
// whole seconds), and an impulse starts at once when the change puts the
// clock within the first 70 ms of a second, as the daemon's wait for the
// second goes. Nothing runs in the
// background: every access (a write, a read, orbsim line) first brings the
// line up to the instant of the access under the lock of the state file
// (line_file.h): the telegrams whose cycles have ended are taken, coming
// channel sets take over. Every control message and every change of the
// clocks puts the line's current into its A/D input (line_current.h).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board/board.h"
#include "sim/board/device.h"
#include "sim/lines/line_record.h"

namespace sim {

constexpr size_t kLineControlSize = 3;
constexpr size_t kLineTelegramSize = 13;
constexpr size_t kLineStatusSize = 10;

// The three operations behind the devices; -1 with errno on failure.
int ControlLine(const Board& board, const uint8_t (&message)[kLineControlSize]);
int WriteLineTelegram(const Board& board, const uint8_t (&telegram)[kLineTelegramSize]);
int ReadLineStatus(const Board& board, uint8_t (&status)[kLineStatusSize]);

// Brings a line up to `now` (true time): telegrams whose cycle has ended
// are taken by the clocks, coming channel sets take over.
void AdvanceLine(LineRecord& line, int64_t now);

// The device clock changed at `now` (true time): pulses waiting for their
// second mark follow the clock as it runs now. Called after every change of
// the device clock (EmitFpgaMarksThen).
void FollowDeviceClock(const Board& board, int64_t now);

std::unique_ptr<Device> OpenLineControlDevice(const Board& board);
std::unique_ptr<Device> OpenLineSignalDevice(const Board& board);

}  // namespace sim
