#include "tests/race/device_load.h"

#include <algorithm>
#include <iterator>

#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"
#include "sim/board/driver_devices.h"
#include "sim/board/gpio.h"
#include "sim/board/phy.h"

namespace race {
namespace {

constexpr int kPowerFailLines[] = {58, 57, 56, 59};
constexpr int kAlarmInputLine = 23;
// adc2 (U1) and adc0 (U2).
constexpr int kSupplyChannels[] = {2, 0};
// Normal, low (below 21 V), slightly low, and two raw values the daemon
// ignores.
constexpr uint16_t kSupplyRaw[] = {sim::kDefaultSupplyRaw, 2000, 3100, 4095, 0};

// Groups whose edits are stored or discarded in turn. The network groups are
// left out: storing them reconfigures the interfaces, which is not what this
// load is about.
constexpr int32_t kEditedGroups[] = {
    OFS_TIME_CHANGED,    OFS_DCF_CHANGED,     OFS_DCF1_CHANGED, OFS_SERIAL1_CHANGED,
    OFS_SERIAL2_CHANGED, OFS_LINE1_CHANGED,   OFS_LINE2_CHANGED, OFS_TZSERVER_CHANGED,
    OFS_SWITCH_CHANGED,  OFS_SINEC_CHANGED,   OFS_RED_CHANGED,  OFS_NTP_CHANGED,
    OFS_MAIL_CHANGED,    OFS_SNMP_CHANGED,
};
constexpr int kGroupCount = static_cast<int>(std::size(kEditedGroups));

// Alarm 2 (power fail input 1) in the relay mask or not.
constexpr uint8_t kRelayMaskAlarm2 = 0x04;

}  // namespace

bool DeviceLoad::Step(int step) {
  const bool ok = ChangeInput(step);
  EditConfiguration(step);
  return ok;
}

// Every line changes its level every few steps; a cable stays pulled or
// plugged for 16 steps, longer than the daemon's link sampling period.
bool DeviceLoad::ChangeInput(int step) {
  const int round = step / 4;
  switch (step % 4) {
    case 0:
      return sim::SetGpioLevel(board_, kPowerFailLines[round % 4], (round / 4) % 2) == 0;
    case 1:
      return sim::SetGpioLevel(board_, kAlarmInputLine, round % 2) == 0;
    case 2:
      return sim::SetAdc(board_, kSupplyChannels[round % 2],
                         kSupplyRaw[(round / 2) % std::size(kSupplyRaw)]) == 0;
    default:
      return sim::SetPhyCable(board_, (step / 32) % 2, (step / 16) % 2 == 1) == 0;
  }
}

// One edit per step: the general settings (language and the redundant
// supply test) stored, another group stored, a group discarded, the alarm
// settings (input mode and relay mask) stored.
void DeviceLoad::EditConfiguration(int step) {
  const int round = step / 4;
  switch (step % 4) {
    case 0:
      last_language_ = static_cast<uint8_t>(round % 2);
      area_.SetConfigByte(OFS_GEN_LANG, last_language_);
      area_.SetConfigByte(OFS_GEN_POWER, static_cast<uint8_t>((round / 2) % 2));
      Request(OFS_GEN_CHANGED, GROUP_CHANGED_SAVE);
      break;
    case 1:
      Request(kEditedGroups[round % kGroupCount], GROUP_CHANGED_SAVE);
      break;
    case 2:
      Request(kEditedGroups[(round + kGroupCount / 2) % kGroupCount], GROUP_CHANGED_DISCARD);
      break;
    default: {
      area_.SetConfigByte(OFS_AL_INPUT, static_cast<uint8_t>(round % 3));
      uint8_t mask[8] = {};
      mask[0] = round % 2 == 0 ? kRelayMaskAlarm2 : 0;
      area_.SetConfigData(OFS_AL_RELAY_MASK, mask, sizeof(mask));
      Request(OFS_AL_CHANGED, GROUP_CHANGED_SAVE);
      break;
    }
  }
}

void DeviceLoad::Request(int32_t changed_slot, uint8_t request) {
  area_.SetConfigByte(changed_slot, request);
  if (std::find(changed_slots_.begin(), changed_slots_.end(), changed_slot) == changed_slots_.end()) {
    changed_slots_.push_back(changed_slot);
  }
}

bool DeviceLoad::Restore() {
  bool ok = sim::SetGpioLevel(board_, kAlarmInputLine, 1) == 0;
  for (int line : kPowerFailLines) ok = sim::SetGpioLevel(board_, line, 1) == 0 && ok;
  for (int channel : kSupplyChannels) ok = sim::SetAdc(board_, channel, sim::kDefaultSupplyRaw) == 0 && ok;
  for (int index = 0; index < sim::kPhyCount; ++index) ok = sim::SetPhyCable(board_, index, true) == 0 && ok;
  return ok;
}

}  // namespace race
