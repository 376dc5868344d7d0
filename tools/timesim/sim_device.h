// A fresh simulated device for one simulator run: a device root in a
// temporary folder with the daemon's context around its two time threads,
// as the daemon's start leaves it (configuration loaded with the scenario's
// time settings, Shared data area under keys of its own, GPIO lines, I2C
// bus, FPGA configured, board module loaded, DCF inputs open, no alarm,
// lORBState bit 0x1). The world itself is set up later, once the virtual
// time runs (PlaceWorld).
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "sim/board/board.h"
#include "tools/timesim/scenario.h"

namespace timesim {

class SimDevice {
 public:
  SimDevice() = default;
  // Releases the daemon's context and removes the root unless kept.
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  // False with a message when the device cannot be laid out.
  bool Prepare(const Scenario& scenario, std::string* error);
  // The world at true instant start_true_ns: oscillator, receiver with its
  // outage, leap seconds, UTC placed at the scenario's start and the device
  // clock at its offset from it.
  void PlaceWorld(const Scenario& scenario, int64_t start_true_ns);

  void Keep() { keep_ = true; }
  const std::string& Root() const { return root_; }
  const sim::Board& board() const { return *board_; }

 private:
  bool WriteTimeSettings(const Scenario& scenario, std::string* error);
  bool ChooseIpcKeys();

  std::string root_;
  bool keep_ = false;
  bool backend_installed_ = false;
  bool keys_set_ = false;
  std::unique_ptr<sim::Board> board_;
  std::unique_ptr<plat::Backend> previous_;
};

}  // namespace timesim
