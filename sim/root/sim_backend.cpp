// The platform backend of the simulated board: one device root, its clock,
// its commands and its process list.
#include "sim/root/sim_backend.h"

#include "sim/board/board.h"
#include "sim/board/driver_devices.h"
#include "sim/root/program_registration.h"
#include "sim/clock/sim_clock.h"
#include "sim/shell/sim_commands.h"
#include "sim/root/sim_io.h"
#include "sim/world/world_binding.h"

namespace sim {
namespace {

class SimBackend : public plat::Backend {
 public:
  explicit SimBackend(const std::string& root) : board_(root), world_(root) {
    name = "sim";
    auto clock = std::make_unique<SimClock>(board_);
    SimClock* device_clock = clock.get();
    io = std::make_unique<SimIo>(board_);
    commands = std::make_unique<SimCommands>(board_, device_clock);
    this->clock = std::move(clock);
  }

  ~SimBackend() override {
    // The parts refer to the board, which goes first.
    commands.reset();
    io.reset();
    clock.reset();
  }

  void RegisterProgram(int argc, char** argv) override {
    RegisterThisProgram(board_.Root(), DeviceCommandLine(board_.Root(), argc, argv));
  }

 private:
  Board board_;
  WorldBinding world_;  // the root's world is the process's while the backend lives
};

// A write to the time device moves the clock of the device written to.
int StepDeviceClock(const Board& board, int64_t seconds) {
  SimClock clock(board);
  return clock.Step(seconds * kNsPerSec);
}

}  // namespace

std::unique_ptr<plat::Backend> MakeSimBackend(const std::string& root) {
  SetTimeStepHandler(StepDeviceClock);
  return std::make_unique<SimBackend>(root);
}

}  // namespace sim
