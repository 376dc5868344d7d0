// The state machine of P_Switch. Once a minute, one minute ahead, it
// evaluates the 64 channels of the switching programs in the local time of
// its time-zone entry (programs, carried values, locked channels, the alarm
// input and the astronomical function) and hands the coming minute's channel
// set and signal entries to the KRL line threads; during the minute it ends
// pulses, executes manual commands and follows the alarm input with
// immediate switch commands. Each call of SwitchStep does one step, its
// wait included; the thread resets its watch-dog counter between steps.
#pragma once

#include <time.h>

#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/services/program_file.h"
#include "daemon/services/switch_shared.h"

enum eSwitchStep {
  SWITCH_START = 1,   // wait for the configuration, read "SWITCH", publish
  SWITCH_LOAD,        // wait for the time, load the program file
  SWITCH_MINUTE,      // wait for a minute to begin, take over its data
  SWITCH_EVALUATE,    // evaluate one channel for the coming minute
  SWITCH_REST,        // the rest of the minute
};

constexpr int ALARM_SWITCH_FILE = 44;    // the program file does not load
constexpr int ALARM_SWITCH_OFFSET = 45;  // the time-zone entry yields no offset

// Manual commands (OFS_SWITCH_CMD_FUNCT).
constexpr uint8_t SWITCH_MANUAL_ON = 1;
constexpr uint8_t SWITCH_MANUAL_OFF = 2;
constexpr uint8_t SWITCH_MANUAL_LOCK_ON = 3;
constexpr uint8_t SWITCH_MANUAL_LOCK_OFF = 4;
constexpr uint8_t SWITCH_MANUAL_UNLOCK = 5;

// Folder of the program files.
constexpr const char* SWITCH_PROG_DIR = "/var/local/orb/";

// A signal table (local copy): entries with channel 0 are free.
struct tstSignalTable {
  uint8_t abyChannel[SIGNAL_TABLE_LEN];
  uint8_t abySeconds[SIGNAL_TABLE_LEN];
  int nCount;
};

struct tstSwitchMachine {
  eSwitchStep eState = SWITCH_START;
  tstSwitchConfig stConfig{};
  CProgram oProgram;
  uint8_t abyState[CHANNEL_SET_LEN]{};  // the current minute's set
  uint8_t abyNext[CHANNEL_SET_LEN]{};   // the coming minute's (as stChannelStateNext)
  tstSignalTable stSignal{};            // the current minute's entries
  tstSignalTable stSignalNext{};        // the coming minute's (as astSignalTableNext)
  uint8_t abyCarry[SWITCH_CHANNEL_COUNT]{};  // value carried into the coming minute
  uint8_t byFunctState = 0;             // function state of the current minute
  uint8_t byFunctNext = 0;              // of the coming minute
  uint8_t byAlarmInLast = 0;            // alarm input level at the last poll
  int64_t llMinuteDone = -1;            // device minute last taken over
  tm stLocal{};                         // local time of the coming minute
  int nChannel = 1;                     // next channel to evaluate
};

// One step of the machine.
void SwitchStep(tstSwitchMachine& m);

// The value channel c takes for the coming minute from its program value v
// (0 when it has no program) and its carried value; the carried value is
// reset. Locks, the alarm input and the function are applied after this.
uint8_t ChannelValue(tstSwitchMachine& m, int channel, uint8_t program_value);
// The value of a channel driven by an input (alarm input or function) with
// combination 0 (input only), 1 (OR) or 2 (AND).
uint8_t CombineInput(uint8_t combination, bool active, uint8_t value);
// Applies value v to channel c of the coming minute (set, carry, signal entry).
void ApplyChannelValue(tstSwitchMachine& m, int channel, uint8_t value);

// Executes a manual command for channel c: false when it is not executed
// (on or off for a locked channel, an unknown command), and it stays
// pending. A command 1-5 for a channel outside 1-64 does nothing and counts
// as executed.
bool ExecuteManualCommand(tstSwitchMachine& m, uint8_t command, int channel);
// The alarm input changed to `active`: the channel of the input follows at
// once (combination 0, not locked).
void FollowAlarmInput(tstSwitchMachine& m, bool active);
// Ends the current entries whose seconds are at most second + 1.
void EndPulses(tstSwitchMachine& m, int second);

// Empties both switch command FIFOs.
void ClearSwitchFifos();
// Writes a channel set to its slot of the Shared data area (when it exists).
void PublishChannelSet(int32_t offset, const uint8_t* set);
// Copies the coming minute's set and entries into the items the line
// threads read (the counters are not touched).
void ShareNextSet(const tstSwitchMachine& m);
void ShareNextSignals(const tstSwitchMachine& m);
