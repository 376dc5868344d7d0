// The load a second process puts on a running device: the board's inputs
// change (power-fail lines, the alarm input, supply voltages, network cables)
// and the configuration is edited through the Shared data area as the menu
// program does it, one input change and one edit per step. The steps follow a
// fixed pattern, so a run can be repeated.
#pragma once

#include <cstdint>
#include <vector>

#include "shared_data/config_data.h"
#include "sim/board/board.h"

namespace race {

class DeviceLoad {
 public:
  DeviceLoad(const sim::Board& board, CConfigData& area) : board_(board), area_(area) {}

  // Step number `step` (0, 1, 2, ...). False when the board refused a change.
  bool Step(int step);
  // Power-fail lines and the alarm input high, supplies normal, cables
  // plugged in. False when the board refused a change.
  bool Restore();

  // The CHANGED slots the edits have written.
  const std::vector<int32_t>& ChangedSlots() const { return changed_slots_; }
  // Language of the last general settings stored (CHANGED 1).
  uint8_t LastLanguage() const { return last_language_; }

 private:
  bool ChangeInput(int step);
  void EditConfiguration(int step);
  void Request(int32_t changed_slot, uint8_t request);

  const sim::Board& board_;
  CConfigData& area_;
  std::vector<int32_t> changed_slots_;
  uint8_t last_language_ = 0;
};

}  // namespace race
