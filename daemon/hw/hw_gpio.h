// General-purpose I/O pins through the kernel's sysfs GPIO interface
// ("/sys/class/gpio"), numbered as the kernel numbers them.
#pragma once

#include <cstdint>

// GPIO lines with a fixed use inside the hardware layer.
constexpr uint8_t kGpioFpgaReset = 74;
constexpr uint8_t kGpioSynchLED = 116;
constexpr uint8_t kGpioFpgaDone = 67;
constexpr uint8_t kGpioFramWriteProtect = 71;

// Exports the pin and sets its direction: "in" when `output` is 0, else
// "high" or "low" after `high`. 0 or -1.
int InitGPIOPin(uint8_t pin, int output, int high);
// Writes '1' / '0' to the pin's value file. 0 or -1.
int SetGPIOPin(uint8_t pin);
int ClearGPIOPin(uint8_t pin);
// 1 if the value file reads "1", 0 otherwise, -1 if it cannot be opened.
int GetGPIOPinState(uint8_t pin);

// The synchronisation LED (GPIO 116): on sets, off clears the line.
int SetSynchLED(bool on);
