// The subcommands of the orbsim tool. Each takes its arguments after the
// subcommand name and returns the exit status: 0 done, 1 failed, 2 usage.
#pragma once

#include <string>
#include <vector>

#include "sim/board/board.h"

namespace orbsim {

using Args = std::vector<std::string>;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Init(const Args& args);  // takes the root as its argument

int Gpio(const sim::Board& board, const Args& args);
int Adc(const sim::Board& board, const Args& args);
int Relay(const sim::Board& board, const Args& args);
int Display(const sim::Board& board, const Args& args);
int Watchdog(const sim::Board& board, const Args& args);
int Fram(const sim::Board& board, const Args& args);
int Fpga(const sim::Board& board, const Args& args);
int Rtc(const sim::Board& board, const Args& args);
int Clock(const sim::Board& board, const Args& args);
int Journal(const sim::Board& board, const Args& args);
int Events(const sim::Board& board, const Args& args);
int Modules(const sim::Board& board, const Args& args);
int Usb(const sim::Board& board, const Args& args);
int Link(const sim::Board& board, const Args& args);
int World(const sim::Board& board, const Args& args);
int Osc(const sim::Board& board, const Args& args);
int Receiver(const sim::Board& board, const Args& args);
int Network(const sim::Board& board, const Args& args);
int Shell(const sim::Board& board, const Args& args);
int Sinec(const sim::Board& board, const Args& args);
int Role(const sim::Board& board, const Args& args);
int Pulses(const sim::Board& board, const Args& args);
int Dcf(const sim::Board& board, const Args& args);
int Line(const sim::Board& board, const Args& args);
int Serial(const sim::Board& board, const Args& args);
// Reads the daemon's Shared data area (the board is not used).
int Time(const sim::Board& board, const Args& args);

// Helpers of the subcommands.
int UsageError(const std::string& text);
bool ParseInt(const std::string& text, long long min, long long max, long long* value);
bool ParseNumber(const std::string& text, double* value);
std::string FormatUtc(int64_t seconds, int64_t nanoseconds);
// "2027-03-28T00:58:00Z" (optionally with a fraction of a second) as ns.
bool ParseUtc(const std::string& text, int64_t* utc_ns);
// A frequency in 1e-18 as "+1.234000 ppb".
std::string FormatPpb(int64_t freq);

}  // namespace orbsim
