// The board's GPIO lines behind the kernel's sysfs interface
// ("/sys/class/gpio/export", "/sys/class/gpio/gpioN/direction" and "value").
// The files are plain files of the device root (a value changes in place);
// writes from the programs go through a GPIO device so that the board can
// react to them (export creates the pin's files, direction "high"/"low" sets
// the level, the FPGA reset line resets the FPGA's registers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/device.h"

namespace sim {

// A line of the board with its direction and its level after power-on (for
// outputs the level the start-up sets them to).
struct GpioPin {
  int number;
  bool output;
  int level;
};
const std::vector<GpioPin>& BoardGpioPins();

// Lines used by the board itself.
constexpr int kGpioFpgaReset = 74;
constexpr int kGpioFpgaDone = 67;
constexpr int kGpioRelay = 32;
constexpr int kGpioFramWriteProtect = 71;

// Creates "/sys/class/gpio/export" and every pin of the table, exported, with
// its direction and power-on level. Existing values are kept. 0 or -1.
int LayoutGpio(const Board& board);

// Level of a line as its value file reads: 0 or 1, -1 when not exported.
int GetGpio(const Board& board, int pin);
// Drives a line from the board side (an input's level, the FPGA's done line).
// Exports the pin as an input when it is not exported yet. 0 or -1.
int SetGpioLevel(const Board& board, int pin, int level);
// The alarm relay drive (gpio32): 1 energised, 0 released, -1 not exported.
inline int ReadRelay(const Board& board) { return GetGpio(board, kGpioRelay); }

// The device behind a GPIO sysfs path. Writes go to the board; a read-only
// open of a value or direction file reads it cheaply (watched_file.h).
// Returns nullptr with *error 0 for other paths and for reads of "export".
std::unique_ptr<Device> OpenGpioDevice(const Board& board, const std::string& device_path,
                                       int flags, int* error);

}  // namespace sim
