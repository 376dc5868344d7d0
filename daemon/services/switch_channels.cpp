// The channel operations of P_Switch: the value a channel takes for the
// coming minute, pulses, manual commands and the alarm input's channel.
#include <cstring>

#include "daemon/config/configuration.h"
#include "daemon/services/switch_machine.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orblog/orb_log.h"

namespace {

// Carried values 1 to 39 outrank the program in ChannelValue; values up to 59 become signal
// entries with that second; values above CHANNEL_CMD_MINUTE up to 127 are carried into the next
// minute.
constexpr uint8_t kLastCarriedPulse = 39;
constexpr uint8_t kLastPulse = 59;
constexpr uint8_t kLastCarry = 127;

bool Locked(const tstSwitchMachine& m, int channel) { return CheckChannel(m.stConfig.abyLockState, channel); }

void RemoveSignal(tstSignalTable& table, int channel) {
  int kept = 0;
  for (int i = 0; i < table.nCount; ++i) {
    if (table.abyChannel[i] == channel) continue;
    table.abyChannel[kept] = table.abyChannel[i];
    table.abySeconds[kept] = table.abySeconds[i];
    ++kept;
  }
  table.nCount = kept;
}

// Removes the channel from both tables; the line threads then send no more
// signal telegrams than the coming table holds entries for.
void RemoveSignals(tstSwitchMachine& m, int channel) {
  // Current entries are only freed by setting their channel to 0, which EndPulses skips, so the
  // current table keeps its count and positions.
  for (int i = 0; i < m.stSignal.nCount; ++i) {
    if (m.stSignal.abyChannel[i] == channel) m.stSignal.abyChannel[i] = 0;
  }
  const int before = m.stSignalNext.nCount;
  RemoveSignal(m.stSignalNext, channel);
  if (m.stSignalNext.nCount == before) return;
  // Evaluate hands out two signal telegrams per entry: with three entries, a counter of 6 is
  // lowered to 4 after one removal, while a counter already below the limit stays.
  const uint8_t limit = static_cast<uint8_t>(2 * m.stSignalNext.nCount);
  for (int line = 1; line <= 2; ++line) {
    std::atomic<uint8_t>& counter = SendSignalFunct(line);
    if (counter.load(std::memory_order_relaxed) > limit) counter.store(limit, std::memory_order_relaxed);
  }
  byNbrSignalFunct.store(static_cast<uint8_t>(m.stSignalNext.nCount), std::memory_order_relaxed);
  ShareNextSignals(m);
}

// A switch command into both lines' FIFOs, and the channel in both sets.
void CommandBothLines(tstSwitchMachine& m, int channel, bool on) {
  const uint8_t command = on ? SWITCH_CMD_ON : SWITCH_CMD_OFF;
  FillSwitchCMD(&stSwitchCmdFifo1, static_cast<uint8_t>(channel), command);
  FillSwitchCMD(&stSwitchCmdFifo2, static_cast<uint8_t>(channel), command);
  // Both sets change, so the next minute mark, which copies abyNext into abyState, does not undo
  // the command.
  if (on) {
    SetChannel(m.abyState, channel);
    SetChannel(m.abyNext, channel);
  } else {
    ClearChannel(m.abyState, channel);
    ClearChannel(m.abyNext, channel);
  }
  ShareNextSet(m);
}

// On or off now: both sets, both tables, the carried value, both FIFOs.
void SwitchNow(tstSwitchMachine& m, int channel, bool on) {
  CommandBothLines(m, channel, on);
  RemoveSignals(m, channel);
  // ChannelValue starts from this carried value at the channel's next evaluation.
  m.abyCarry[channel - 1] = on ? CHANNEL_CMD_ON : CHANNEL_CMD_OFF;
  PublishChannelSet(OFS_SWITCH_STATE, m.abyState);
}

// A lock that cannot be stored holds until the next start only: say so.
void StoreLocks(tstSwitchMachine& m) {
  // The lock set is published either way, so the Shared data area shows the lock even when storing
  // fails.
  if (StoreLockState(&m.stConfig) != CfgSave::Stored) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Switch : LockState not stored");
  }
  PublishChannelSet(OFS_SWITCH_LOCK_STATE, m.stConfig.abyLockState);
}

}  // namespace

void ClearSwitchFifos() {
  ClearSwitchCMDFifo(&stSwitchCmdFifo1);
  ClearSwitchCMDFifo(&stSwitchCmdFifo2);
}

void PublishChannelSet(int32_t offset, const uint8_t* set) {
  if (poConfigData != nullptr) poConfigData->SetConfigData(offset, set, CHANNEL_SET_LEN);
}

void ShareNextSet(const tstSwitchMachine& m) { StoreChannelSet(stChannelStateNext, m.abyNext); }

void ShareNextSignals(const tstSwitchMachine& m) {
  for (int i = 0; i < SIGNAL_TABLE_LEN; ++i) {
    // Slots past nCount are zeroed, so a shorter table leaves no entries of an earlier, longer one
    // behind.
    const bool used = i < m.stSignalNext.nCount;
    astSignalTableNext[i].byChannel.store(used ? m.stSignalNext.abyChannel[i] : 0, std::memory_order_relaxed);
    astSignalTableNext[i].bySeconds.store(used ? m.stSignalNext.abySeconds[i] : 0, std::memory_order_relaxed);
  }
}

uint8_t ChannelValue(tstSwitchMachine& m, int channel, uint8_t program_value) {
  uint8_t& carry = m.abyCarry[channel - 1];
  uint8_t value = carry;
  // A locked channel takes its held state from abyInitChannelState, whatever the program or carry
  // says; the carry is still consumed.
  if (Locked(m, channel)) {
    value = CheckChannel(m.stConfig.abyInitChannelState, channel) ? CHANNEL_CMD_ON : CHANNEL_CMD_OFF;
  } else if (!(carry >= 1 && carry <= kLastCarriedPulse) && program_value != CHANNEL_CMD_NONE) {
    value = program_value;
  }
  carry = CHANNEL_CMD_NONE;
  return value;
}

uint8_t CombineInput(uint8_t combination, bool active, uint8_t value) {
  // Example: combination 2 with the input inactive gives OFF whatever the program said; any
  // combination above 2 leaves the value unchanged.
  switch (combination) {
    case 0:
      return active ? CHANNEL_CMD_ON : CHANNEL_CMD_OFF;
    case 1:
      return active ? CHANNEL_CMD_ON : value;
    case 2:
      return active ? value : CHANNEL_CMD_OFF;
    default:
      return value;
  }
}

void ApplyChannelValue(tstSwitchMachine& m, int channel, uint8_t value) {
  // The channel's bit in abyNext stays as the last evaluation left it, so the channel keeps its
  // state.
  if (value == CHANNEL_CMD_NONE) return;
  if (value >= CHANNEL_CMD_OFF) {
    if (value == CHANNEL_CMD_ON) {
      SetChannel(m.abyNext, channel);
    } else {
      ClearChannel(m.abyNext, channel);
    }
    return;
  }
  SetChannel(m.abyNext, channel);
  // A value of CHANNEL_CMD_MINUTE + 10 keeps the channel on and carries 10, which ChannelValue
  // returns for the following minute ahead of the program.
  if (value > CHANNEL_CMD_MINUTE && value <= kLastCarry) {
    m.abyCarry[channel - 1] = static_cast<uint8_t>(value - CHANNEL_CMD_MINUTE);
  } else if (value <= kLastPulse) {
    tstSignalTable& table = m.stSignalNext;
    // With the table full the entry is left out; the channel is still on and the OFF carry still
    // follows.
    if (table.nCount < SIGNAL_TABLE_LEN) {
      table.abyChannel[table.nCount] = static_cast<uint8_t>(channel);
      table.abySeconds[table.nCount] = value;
      ++table.nCount;
    }
    m.abyCarry[channel - 1] = CHANNEL_CMD_OFF;
  }
}

bool ExecuteManualCommand(tstSwitchMachine& m, uint8_t command, int channel) {
  // A channel that does not exist: done, nothing to switch.
  if (channel < 1 || channel > SWITCH_CHANNEL_COUNT) return command >= SWITCH_MANUAL_ON && command <= SWITCH_MANUAL_UNLOCK;
  uint8_t* locks = m.stConfig.abyLockState;
  uint8_t* held = m.stConfig.abyInitChannelState;
  switch (command) {
    case SWITCH_MANUAL_ON:
    case SWITCH_MANUAL_OFF:
      // A locked channel refuses on and off; the command stays pending and is tried again at each
      // poll until the channel is unlocked.
      if (Locked(m, channel)) return false;
      SwitchNow(m, channel, command == SWITCH_MANUAL_ON);
      return true;
    case SWITCH_MANUAL_LOCK_ON:
    case SWITCH_MANUAL_LOCK_OFF: {
      const bool on = command == SWITCH_MANUAL_LOCK_ON;
      SwitchNow(m, channel, on);
      if (on) {
        // The held bit is what ChannelValue gives a locked channel each minute and what Start
        // copies into abyState.
        SetChannel(held, channel);
      } else {
        ClearChannel(held, channel);
      }
      SetChannel(locks, channel);
      StoreLocks(m);
      return true;
    }
    case SWITCH_MANUAL_UNLOCK:
      // Unlocking also clears the held bit, so after the next start the channel begins off.
      ClearChannel(held, channel);
      ClearChannel(locks, channel);
      StoreLocks(m);
      return true;
    default:
      return false;
  }
}

void FollowAlarmInput(tstSwitchMachine& m, bool active) {
  const int channel = m.stConfig.byAlarmIn1;
  // Only combination 0 on an unlocked channel switches at once; OR and AND are applied when
  // Evaluate reaches the channel.
  if (channel < 1 || channel > SWITCH_CHANNEL_COUNT || m.stConfig.byComb1 != 0 || Locked(m, channel)) return;
  CommandBothLines(m, channel, active);
  PublishChannelSet(OFS_SWITCH_STATE, m.abyState);
}

void EndPulses(tstSwitchMachine& m, int second) {
  for (int i = 0; i < m.stSignal.nCount; ++i) {
    const int channel = m.stSignal.abyChannel[i];
    // Called in the last 100 ms of a second: at 4.9 s an entry of second 5 meets 5 <= 4 + 1 and
    // ends just before its second begins; freed entries (channel 0) are skipped.
    if (channel == 0 || m.stSignal.abySeconds[i] > second + 1) continue;
    m.stSignal.abyChannel[i] = 0;
    ClearChannel(m.abyState, channel);
  }
  PublishChannelSet(OFS_SWITCH_STATE, m.abyState);
}
