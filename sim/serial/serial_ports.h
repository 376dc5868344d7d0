// The board's serial ports "/dev/ttyAPP3" (time line 1), "/dev/ttyAPP1"
// (time line 2) and "/dev/ttyS0" (redundancy link) as pseudo-terminals.
//
// The program's side of a port is a pty master; the other side, the slave
// /dev/pts/N, is what a user or a test attaches to (published in
// "board/serial", serial_state.h). The first open of a port in a process
// makes the pty; the process keeps its master (and one slave descriptor, so
// the master never sees a hang-up while nobody is attached) until it ends or
// the root's ports are released. Every open hands out a duplicate of the
// master, so the daemon's close and reopen on a configuration change keeps
// the published other side. A new process (a restarted daemon) makes a new
// pty and publishes its path anew.
//
// Line settings: a termios request on a master acts on the slave, so the
// other side sees the speed and the stop bits. A pty always reports 8 data
// bits, no parity and the receiver on; the port keeps the settings the
// device made, answers TCGETS with them and publishes them. With 7 data
// bits the eighth bit of each byte is cleared both ways; with the receiver
// off what arrives is dropped, as a UART does. What the device sends while
// nobody takes it off the other side is dropped once the pty's queue is
// full, as on a wire nobody listens to.
#pragma once

#include <memory>
#include <string>

#include "sim/board/device.h"

namespace sim {

bool IsSerialPortPath(const std::string& device_path);
// The port's device; nullptr with *error set when no pty can be made.
std::unique_ptr<Device> OpenSerialPort(const Board& board, const std::string& device_path,
                                       int* error);
// Bytes the other side has sent that the port has not read yet, -1 when
// this process holds no pty for the port. Lets a test wait until what it
// sent has arrived.
int SerialBytesWaiting(const Board& board, const std::string& device_path);
// Closes the ptys this process holds for the root's ports (a test's root
// that goes away); open port descriptors stay usable until closed.
void ReleaseSerialPorts(const Board& board);

}  // namespace sim
