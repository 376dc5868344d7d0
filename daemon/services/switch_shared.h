// What the switching program thread P_Switch hands to the KRL line threads:
// the channel set and the signal entries of the coming minute, the number of
// channel-state and signal telegrams each line still has to send, and one
// switch command FIFO per line.
//
// P_Switch fills the set and the table at the start of a minute, then sets
// the counters (release); a line thread that reads a counter (acquire) sees
// the set and table of that minute. The line threads count the counters
// down. The FIFOs have a busy flag that their reader and writer take around
// every list update.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "daemon/config/config_records.h"

constexpr int SWITCH_CHANNEL_COUNT = 64;
constexpr int SIGNAL_TABLE_LEN = 20;

// Channel command values of the switching programs.
constexpr uint8_t CHANNEL_CMD_NONE = 0;
constexpr uint8_t CHANNEL_CMD_MINUTE = 60;  // on for the whole minute
constexpr uint8_t CHANNEL_CMD_OFF = 128;
constexpr uint8_t CHANNEL_CMD_ON = 129;

// Switch commands of the FIFOs.
constexpr uint8_t SWITCH_CMD_ON = 192;
constexpr uint8_t SWITCH_CMD_OFF = 128;

// Channel c (1-64) of a set is bit (c - 1) % 8 of byte (c - 1) / 8. A
// channel outside 1-64 is never set and changes nothing.
void SetChannel(uint8_t* set, int channel);
void ClearChannel(uint8_t* set, int channel);
bool CheckChannel(const uint8_t* set, int channel);

// A set shared between threads without a lock, byte by byte.
struct tstSharedChannelSet {
  std::atomic<uint8_t> aby[CHANNEL_SET_LEN];
};
void StoreChannelSet(tstSharedChannelSet& shared, const uint8_t* set);
void LoadChannelSet(const tstSharedChannelSet& shared, uint8_t* set);

struct tstSignalEntry {
  std::atomic<uint8_t> byChannel;
  std::atomic<uint8_t> bySeconds;
};

extern tstSharedChannelSet stChannelStateNext;
extern tstSignalEntry astSignalTableNext[SIGNAL_TABLE_LEN];
extern std::atomic<uint8_t> byNbrSignalFunct;
extern std::atomic<uint8_t> bySendSwitchTel1;
extern std::atomic<uint8_t> bySendSwitchTel2;
extern std::atomic<uint8_t> bySendSignalFunct1;
extern std::atomic<uint8_t> bySendSignalFunct2;

// The telegram counters of a line (1 or 2; any other number gives line 2's).
std::atomic<uint8_t>& SendSwitchTel(int line);
std::atomic<uint8_t>& SendSignalFunct(int line);

// One switch command: command (SWITCH_CMD_ON or SWITCH_CMD_OFF) and channel.
struct tSwitchCMD {
  uint8_t byCommand;
  uint8_t byChannel;
};

struct tSwitchCMDNode;

// A FIFO without size limit: a singly linked list under a busy flag.
struct tSwitchCMDFifo {
  tSwitchCMDNode* pHead = nullptr;
  tSwitchCMDNode* pTail = nullptr;
  uint32_t lCount = 0;
  std::atomic<uint8_t> byBusy{0};
};

extern tSwitchCMDFifo stSwitchCmdFifo1;
extern tSwitchCMDFifo stSwitchCmdFifo2;
// The FIFO of a line (1 or 2; any other number gives line 2's).
tSwitchCMDFifo& SwitchCmdFifo(int line);

void InitSwitchCMDFifo(tSwitchCMDFifo* fifo);
// Appends a command.
void WriteSwitchCMD(tSwitchCMDFifo* fifo, const tSwitchCMD& command);
// Removes the oldest command into *command: false when the FIFO is empty.
bool ReadSwitchCMD(tSwitchCMDFifo* fifo, tSwitchCMD* command);
// True when a command is queued.
bool CheckSwitchCMD(tSwitchCMDFifo* fifo);
// Removes every command.
void ClearSwitchCMDFifo(tSwitchCMDFifo* fifo);
// Builds a command and appends it.
void FillSwitchCMD(tSwitchCMDFifo* fifo, uint8_t channel, uint8_t command);
