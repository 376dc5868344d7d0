// The port mode pins of the serial lines.
#include "daemon/hw/hw_gpio.h"
#include "daemon/outputs/serial_line.h"

namespace {

int SetPin(uint8_t pin, bool high) { return high ? SetGPIOPin(pin) : ClearGPIOPin(pin); }

}  // namespace

const char* SerialLinePort(uint8_t line) { return line == 2 ? "/dev/ttyAPP1" : "/dev/ttyAPP3"; }

int SetPortMode(uint8_t com_mode, int receive, uint8_t line) {
  if (line != 1 && line != 2) return -1;
  const uint8_t tx = line == 1 ? kGpioSerial1Tx : kGpioSerial2Tx;
  const uint8_t rx = line == 1 ? kGpioSerial1Rx : kGpioSerial2Rx;
  // Mode 3 turns the drivers around for each telegram; mode 4 keeps both
  // on; the others transmit only.
  bool tx_high = true;
  bool rx_high = false;
  if (com_mode == 3) {
    tx_high = rx_high = receive == 0;
  } else if (com_mode == 4) {
    rx_high = true;
  }
  const int a = SetPin(tx, tx_high);
  const int b = SetPin(rx, rx_high);
  return a == 0 && b == 0 ? 0 : -1;
}
