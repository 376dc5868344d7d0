#include "sim/clock/clock_inputs.h"

#include "sim/board/board.h"
#include "sim/board/driver_devices.h"
#include "sim/board/fpga.h"
#include "sim/board/fpga_outputs.h"
#include "sim/clock/clock_state.h"

namespace sim {

void SyncClockInputs(const Board& board) {
  ClockState clock(board.StatePath(kClockFile));
  int64_t now = TrueNow();
  auto update = [&](ClockParams& params) {
    // Read under the clock's lock: of two writers of the registers, the one
    // that changes the clock last also saw the last values.
    int32_t interval = FpgaAdjustInterval(board);
    uint16_t word = FpgaOscillatorValue(board);
    uint32_t enabled = TimeBaseEnabled(board) ? 1 : 0;
    if (interval == params.adjust_interval && word == params.osc_word &&
        enabled == params.time_base_enabled) {
      return;
    }
    params = Rebase(params, now);
    params.adjust_interval = interval;
    params.osc_word = word;
    params.time_base_enabled = enabled;
  };
  // The FPGA's second marks up to now follow the clock as it was.
  EmitFpgaMarksThen(board, now, [&] { clock.Update(update); });
}

}  // namespace sim
