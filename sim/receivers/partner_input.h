// The redundancy partner's DCF signal on input 1 ("/dev/orb_7710_2",
// synchronisation input 1): the optical-link output of the partner device
// (fpga_outputs.h), carried over the cable between the two devices.
//
// The partner is another device root, named in this board's file "partner"
// (its path, `orbsim receiver 1 partner ROOT`). Both devices live in one
// world (the partner's "board/world" a link to this one's, as a simulated
// pair has it): the partner's pulses are instants of that world, and each
// arrives here the receiver's extra delay (the cable) after it left. The
// partner's record is brought up to its present at each look.
//
// The input behaves as a DCF77 receiver whose signal is the partner's:
//   - a second mark at the start of every pulse that has arrived since the
//     input was switched on (the partner's second 59 has none);
//   - the record of a minute when its mark has arrived: the time the pulses
//     before it sent (the partner sends UTC), taken back with the season
//     record written to the input as the driver does, and the leap bit;
//     a minute with a missing or unreadable pulse gives none;
//   - the second counter: the whole seconds from the input's switching on
//     to the last mark received, standing still while nothing arrives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/fpga_outputs.h"
#include "sim/receivers/dcf_decoder.h"
#include "sim/receivers/dcf_record.h"
#include "sim/receivers/receiver_settings.h"

namespace sim {

constexpr const char* kPartnerFile = "partner";

// The partner's root named for this board; "" when none.
std::string PartnerRoot(const Board& board);
// Names the partner's root (an existing device root). 0 or -1.
int SetPartnerRoot(const Board& board, const std::string& root);

// The pulses of recorded marks (those with a pulse), each starting at its
// world instant plus its position plus `delay_ns`.
std::vector<DcfPulse> PulsesOfMarks(const std::vector<PulseMark>& marks, int64_t delay_ns);

// What has arrived at the input by true_ns: the partner's pulses, their
// start in true time of this world, oldest first, from the input's
// switching on.
std::vector<DcfPulse> PartnerPulses(const Board& board, const ReceiverSettings& settings, int64_t true_ns);

// The arrival of the last mark; false when none has arrived.
bool PartnerLastMark(const std::vector<DcfPulse>& pulses, int64_t* arrival_ns);
// The input's second counter.
uint32_t PartnerCounter(const ReceiverSettings& settings, const std::vector<DcfPulse>& pulses);

// The newest minute record whose mark arrived after `after_ns`: its fields
// (system time = the device clock at the mark) and the mark's arrival.
bool PartnerTelegram(const Board& board, const std::vector<DcfPulse>& pulses, int64_t after_ns,
                     const SeasonRecord& season, DcfRecordFields* fields, int64_t* arrival_ns);

}  // namespace sim
