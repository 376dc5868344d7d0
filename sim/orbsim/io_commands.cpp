// orbsim gpio, adc and relay: the board's lines and analogue inputs.
#include <cstdio>

#include "sim/board/driver_devices.h"
#include "sim/board/gpio.h"
#include "sim/orbsim/orbsim_commands.h"

namespace orbsim {
namespace {

// The table entry of a line, or nullptr for a line the board does not use.
const sim::GpioPin* FindPin(int number) {
  // A linear search of the board's pin table.
  for (const sim::GpioPin& pin : sim::BoardGpioPins()) {
    if (pin.number == number) return &pin;
  }
  return nullptr;
}

}  // namespace

// Pins 0..511 are accepted even when not in the table. The optional level must be exactly "0" or
// "1", and lines the table marks as device outputs cannot be driven. The level is then read back,
// and a negative value means the line is not exported, which is reported as a failure.
int Gpio(const sim::Board& board, const Args& args) {
  long long pin = 0;
  if (args.empty() || args.size() > 2 || !ParseInt(args[0], 0, 511, &pin)) {
    return UsageError("usage: orbsim gpio <pin> [0|1]");
  }
  int number = static_cast<int>(pin);
  const sim::GpioPin* known = FindPin(number);
  if (args.size() == 2) {
    if (args[1] != "0" && args[1] != "1") return UsageError("gpio level must be 0 or 1");
    if (known != nullptr && known->output) {
      std::fprintf(stderr, "orbsim: gpio%d is an output of the device\n", number);
      return kFailed;
    }
    if (sim::SetGpioLevel(board, number, args[1] == "1" ? 1 : 0) != 0) {
      std::fprintf(stderr, "orbsim: cannot set gpio%d\n", number);
      return kFailed;
    }
  }
  int level = sim::GetGpio(board, number);
  if (level < 0) {
    std::printf("gpio%d: not exported\n", number);
    return kFailed;
  }
  std::printf("gpio%d: %d\n", number, level);
  return kOk;
}

// The channel is limited to 0..kAdcChannels-1 and the value to 0..4095. After any set, the channel
// is read back, and a negative value means it has no node.
int Adc(const sim::Board& board, const Args& args) {
  long long channel = 0;
  if (args.empty() || args.size() > 2 || !ParseInt(args[0], 0, sim::kAdcChannels - 1, &channel)) {
    return UsageError("usage: orbsim adc <0-3> [value]");
  }
  int index = static_cast<int>(channel);
  if (args.size() == 2) {
    long long value = 0;
    if (!ParseInt(args[1], 0, 4095, &value)) return UsageError("adc value must be 0..4095");
    if (sim::SetAdc(board, index, static_cast<uint16_t>(value)) != 0) {
      std::fprintf(stderr, "orbsim: cannot set adc%d\n", index);
      return kFailed;
    }
  }
  int value = sim::GetAdc(board, index);
  if (value < 0) {
    std::printf("adc%d: no node\n", index);
    return kFailed;
  }
  std::printf("adc%d: %d\n", index, value);
  return kOk;
}

// A level of 1 prints energised and any other non-negative level prints released. A negative level
// means the relay line is not exported.
int Relay(const sim::Board& board, const Args& args) {
  if (!args.empty()) return UsageError("usage: orbsim relay");
  int level = sim::ReadRelay(board);
  if (level < 0) {
    std::printf("relay: gpio%d not exported\n", sim::kGpioRelay);
    return kFailed;
  }
  std::printf("relay: %s (gpio%d = %d)\n", level == 1 ? "energised" : "released", sim::kGpioRelay,
              level);
  return kOk;
}

}  // namespace orbsim
