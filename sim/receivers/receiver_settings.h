// The receivers behind the board's two DCF inputs: which receiver is
// connected to each input and the faults it shows. The settings live in the
// board state (record "receivers.state"), shared by every process of the
// device root; `orbsim receiver` shows and changes them.
//
// Input 2 ("/dev/orb_7710_3", FPGA synchronisation input 2) carries the
// receiver: a DCF77 receiver on a fresh root, a GPS receiver, or none.
// Input 1 ("/dev/orb_7710_2", synchronisation input 1) carries the signal of
// the redundancy partner (partner_input.h), off (none) on a fresh root.
//
// An input whose records, phase count or ready bit a test puts in by hand
// (PutDcfRecord, SetFpgaReadyBits, SetFpgaRegisters) is taken over: its type
// becomes "manual" and the board delivers only what was put in, until a
// receiver is set on it again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/board/board.h"

namespace sim {

enum class ReceiverType : uint8_t { kNone = 0, kDcf77 = 1, kGps = 2, kManual = 3, kPartner = 4 };

// A wrong leap-second announcement of the receiver.
enum class LeapFault : uint8_t {
  kNone = 0,      // announces the world's leap seconds
  kAnnounce = 1,  // announces a leap second in every record
  kSuppress = 2,  // never announces one
};

constexpr int kReceiverInputs = 2;
constexpr int kPartnerInput = 1;
constexpr int kReceiverInput = 2;

// Own delay and default jitter (RMS) of the second marks. An AM receiver
// finds the carrier reduction some milliseconds late and scatters by about a
// millisecond; a timing GPS receiver's pulse is good to some tens of ns.
constexpr int64_t kDcf77DelayNs = 5000000;
constexpr int64_t kDcf77JitterNs = 1000000;
constexpr int64_t kGpsDelayNs = 0;
constexpr int64_t kGpsJitterNs = 20;
constexpr uint8_t kGpsSatellites = 8;
// The cable from the partner: 100 m of fibre at about 5 ns a metre.
constexpr int64_t kPartnerCableNs = 500;
// A second mark arrives less than this span from its second edge (delay
// plus jitter are held to it, so marks never overtake each other).
constexpr int64_t kMaxMarkDelayNs = 500000000;

// Settings of one input. Instants are true time (clock_state.h TrueNow).
// 64-bit fields first, so the record has one layout on 32- and 64-bit builds.
struct ReceiverSettings {
  int64_t start_ns = 0;        // the receiver was switched on (receives from here)
  int64_t outage_from_ns = 0;  // no reception in [from, to); none when from >= to
  int64_t outage_to_ns = 0;
  int64_t extra_delay_ns = 0;  // added to the type's own delay
  int64_t jitter_ns = 0;       // RMS of the second marks' jitter
  uint32_t seed = 1;           // the jitter of second n depends on (seed, n) only
  uint8_t type = static_cast<uint8_t>(ReceiverType::kNone);
  uint8_t leap_fault = static_cast<uint8_t>(LeapFault::kNone);
  uint8_t satellites = 0;  // reported by a GPS receiver (byte 24 of its records)
  uint8_t reserved = 0;
};

// A receiver of that type switched on at start_ns, without faults.
ReceiverSettings DefaultReceiver(ReceiverType type, int64_t start_ns);

ReceiverType TypeOf(const ReceiverSettings& settings);
bool InOutage(const ReceiverSettings& settings, int64_t true_ns);

// The settings of an input (1 or 2). A root that never had them gets the
// factory receivers (DCF77 on input 2, switched on now; input 1 off).
ReceiverSettings GetReceiver(const Board& board, int input);
// Connects a receiver: the settings are replaced and what the input has
// delivered is forgotten. Input 1 takes none, manual and partner, input 2
// none, manual, dcf77 and gps. 0 or -1.
int SetReceiver(const Board& board, int input, const ReceiverSettings& settings);
// Changes settings in place (faults, seed); what was delivered stays. 0 or -1.
int ChangeReceiver(const Board& board, int input, const std::function<void(ReceiverSettings&)>& change);
// The board side plays the input by hand from now on (type manual).
void TakeOverInput(const Board& board, int input);

// What an input has handed out so far: the second edge (true second index)
// of the last record read and of the last phase count read.
struct ReceiverProgress {
  int64_t record_edge = INT64_MIN;
  int64_t phase_edge = INT64_MIN;
};

// Runs `use` on an input's settings and progress under the record's lock;
// the progress it changes is kept. False when the board state is unusable.
bool WithReceiver(const Board& board, int input,
                  const std::function<void(const ReceiverSettings&, ReceiverProgress&)>& use);

// "none", "dcf77", "gps", "manual", "partner"; ParseReceiverType false for others.
const char* ReceiverTypeName(ReceiverType type);
bool ParseReceiverType(const std::string& text, ReceiverType* type);
const char* LeapFaultName(LeapFault fault);
bool ParseLeapFault(const std::string& text, LeapFault* fault);

}  // namespace sim
