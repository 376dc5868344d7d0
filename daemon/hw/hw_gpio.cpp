// sysfs GPIO access.
#include "daemon/hw/hw_gpio.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

std::string PinFile(uint8_t pin, const char* name) {
  char path[64];
  // 64 bytes hold the longest path, since a pin number has at most three digits.
  snprintf(path, sizeof path, "/sys/class/gpio/gpio%i/%s", pin, name);
  return path;
}

// Writes `text` to the pin's value or direction file; -1 if it cannot be opened.
int WritePinFile(uint8_t pin, const char* name, const char* text) {
  // Only a failed open counts as failure; the result of the write is not checked.
  int fd = plat::Open(PinFile(pin, name).c_str(), O_WRONLY);
  if (fd < 0) return -1;
  plat::Write(fd, text, strlen(text));
  plat::Close(fd);
  return 0;
}

int WriteValue(uint8_t pin, const char* value, const char* error_format) {
  if (WritePinFile(pin, "value", value) != 0) {
    PrintLogMsgF(LOG_TYPE_ERROR, error_format, pin);
    return -1;
  }
  return 0;
}

}  // namespace

int InitGPIOPin(uint8_t pin, int output, int high) {
  int fd = plat::Open("/sys/class/gpio/export", O_WRONLY | O_APPEND);
  if (fd < 0) {
    PrintLogMsgF(LOG_TYPE_ERROR, "InitGPIOPin: Cannot open export file. %i", pin);
    return -1;
  }
  char number[8] = {};
  snprintf(number, sizeof number, "%i", pin);
  // Always writes three bytes of the zero-filled buffer: all digits of a pin such as 116, or the
  // digits followed by zero bytes for a shorter number such as 71.
  plat::Write(fd, number, 3);
  plat::Close(fd);

  // "high" and "low" make the pin an output and set its starting level in one write.
  const char* direction = !output ? "in" : (high ? "high" : "low");
  if (WritePinFile(pin, "direction", direction) != 0) {
    PrintLogMsgF(LOG_TYPE_ERROR, "InitGPIOPin: Cannot open direction file. %i", pin);
    return -1;
  }
  return 0;
}

int SetGPIOPin(uint8_t pin) { return WriteValue(pin, "1", "SetGPIOPin: Cannot open value file. %i"); }

int ClearGPIOPin(uint8_t pin) {
  return WriteValue(pin, "0", "ClearGPIOPin: Cannot open value file. %i");
}

int GetGPIOPinState(uint8_t pin) {
  int fd = plat::Open(PinFile(pin, "value").c_str(), O_RDONLY);
  if (fd < 0) {
    PrintLogMsgF(LOG_TYPE_ERROR, "GetGPIOPinState: Cannot open value file. %i", pin);
    return -1;
  }
  char c = 0;
  ssize_t n = plat::Read(fd, &c, 1);
  plat::Close(fd);
  // A short read or any character other than '1' counts as 0.
  return n == 1 && c == '1' ? 1 : 0;
}

int SetSynchLED(bool on) { return on ? SetGPIOPin(kGpioSynchLED) : ClearGPIOPin(kGpioSynchLED); }
