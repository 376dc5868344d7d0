// What the board publishes about a serial port in its folder "board/serial":
//   <name>       rows "key: value": the port, its other side (a /dev/pts
//                path), the process holding it, the line settings the device
//                made, the bytes moved;
//   <name>.pty   a symbolic link to the other side, for screen or socat.
// <name> is the port's node name ("ttyAPP3", "ttyAPP1", "ttyS0").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "sim/board/board.h"

namespace sim {

struct SerialPortState {
  std::string port;   // "/dev/ttyAPP3"
  std::string other;  // "/dev/pts/5"
  pid_t pid = 0;      // the process that holds the port's pty
  uint32_t speed = 0; // baud; 0 while the device has set nothing
  uint8_t bits = 8;
  char parity = 'N';  // 'N', 'E' or 'O'
  uint8_t stop = 1;
  bool receiver = true;
  uint64_t sent = 0;      // by the device
  uint64_t received = 0;  // by the device
};

// The port's name in the folder: the node's name ("/dev/ttyS0" -> "ttyS0").
std::string SerialPortName(const std::string& port);
std::string SerialStatePath(const Board& board, const std::string& port);
std::string SerialPtyLinkPath(const Board& board, const std::string& port);

// The rows of the state file, in a fixed order.
std::string FormatSerialState(const SerialPortState& state);
// Reads the rows back; false if a row is missing or malformed.
bool ParseSerialState(const std::string& text, SerialPortState* state);

// Writes the file whole (a reader sees old or new rows) and, when the other
// side changed, the link. false on a host error.
bool PublishSerialState(const Board& board, const SerialPortState& state, bool link);
// The published state of a port; false when none is published.
bool ReadSerialState(const Board& board, const std::string& port, SerialPortState* state);
// Whether the process holding the published pty is still alive.
bool SerialHolderAlive(const SerialPortState& state);

}  // namespace sim
