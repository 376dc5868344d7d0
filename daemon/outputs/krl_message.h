// The 6-byte messages a KRL telegram carries: the time, the time-less
// message, the clocks' configuration, world-time offsets and the switching
// programs' channel states, signal entries and switch commands.
#pragma once

#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/services/switch_shared.h"

constexpr size_t KRL_MESSAGE_SIZE = 6;

// Counters the line thread starts for its own telegrams.
constexpr uint8_t KRL_CLOCK_CONFIG_AT_START = 5;
constexpr uint8_t KRL_WORLD_TIME_TELEGRAMS = 4;

// The time message of the local time `local` (UTC fields of the local
// value) with its hundredths, for clocks of the line's clock function; the
// summer-time bit from the season flags (SEASON_STATUS_SUMMER).
void PrepKRLTimeBuf(const tm& local, int hundredths, const tstLineConfig& config, int seasonFlags,
                    uint8_t message[KRL_MESSAGE_SIZE]);
// The message sent while the line has no time to send.
void PrepKRLNoTimeBuf(uint8_t message[KRL_MESSAGE_SIZE]);
// The configuration of the line's clocks (clock and second-hand function).
void PrepClockConfigCmdBuf(const tstLineConfig& config, uint8_t message[KRL_MESSAGE_SIZE]);

// An offset in quarter hours for a world-time message, or the value of an
// entry without offset.
constexpr int8_t KRL_NO_OFFSET = 64;
// Offset of a time-zone entry at `utc` in quarter hours, KRL_NO_OFFSET
// without one.
int8_t WorldTimeQuarters(unsigned season, int64_t utc);

// World-time message for the counter 4..1 (message number 4 - counter):
// minus the own entry's offset and the offsets of five entries of the table
// (255 = unused), all taken at `utc`.
void PrepWorldTimeTele(int counter, uint8_t ownEntry, const uint8_t table[KRL_TZ_ENTRY_COUNT], int64_t utc,
                       uint8_t message[KRL_MESSAGE_SIZE]);
// The same from the offsets in quarter hours: own, then the five entries.
void PackWorldTime(int counter, const int8_t quarters[6], uint8_t message[KRL_MESSAGE_SIZE]);

// Channel-state message for the counter 6..1 (before it is counted down):
// half of the channel set, its second and fourth byte inverted.
void PrepChannelState(int counter, const uint8_t set[CHANNEL_SET_LEN], uint8_t message[KRL_MESSAGE_SIZE]);

// Switch-command message: one or two commands taken from the FIFO. False
// (and nothing taken) when the FIFO is empty.
bool PrepSwitchCmdState(tSwitchCMDFifo* fifo, uint8_t message[KRL_MESSAGE_SIZE]);

// Signal-function message: with the counter k (2m down to 1) the entry
// m - 1 - ((k - 1) mod m) of the table of m entries, and the following one
// while the counter lasts and the pass through the table goes on; the
// counter is counted down by one per entry. False (counter untouched) when
// the counter or m is 0.
bool PrepSignalTele(uint8_t* counter, int entries, const tstSignalEntry* table, uint8_t message[KRL_MESSAGE_SIZE]);

// A channel number as the clocks take it (channels above 32 plus 32).
uint8_t KRLChannel(uint8_t channel);
