// The alarm bits and the dynamic relay drive.
#include "daemon/core/alarms.h"

#include "daemon/hw/hw_gpio.h"

// Zero at load; BeginControl clears it again and sets the start alarm.
tAlarmBits stAlarm[ALARM_BYTES];
std::atomic<uint8_t> byAlarmState{0};

namespace {

bool ValidAlarm(int n) { return n >= 0 && n < ALARM_COUNT; }
uint8_t BitOf(int n) { return static_cast<uint8_t>(1u << (n % 8)); }

}  // namespace

// fetch_or keeps the other bits of the byte that other threads may be setting at the same moment.
// For example, n = 11 sets bit 0x08 of byte 1.
tAlarmBits* SetAlarm(tAlarmBits* bits, int n) {
  if (ValidAlarm(n)) bits[n / 8].fetch_or(BitOf(n), std::memory_order_relaxed);
  return bits;
}

tAlarmBits* ClearAlarm(tAlarmBits* bits, int n) {
  if (ValidAlarm(n)) bits[n / 8].fetch_and(static_cast<uint8_t>(~BitOf(n)), std::memory_order_relaxed);
  return bits;
}

bool IsAlarmSet(const tAlarmBits* bits, int n) {
  return ValidAlarm(n) && (bits[n / 8].load(std::memory_order_relaxed) & BitOf(n)) != 0;
}

void ClearAllAlarms(tAlarmBits* bits) {
  for (size_t i = 0; i < ALARM_BYTES; ++i) bits[i].store(0, std::memory_order_relaxed);
}

void CopyAlarmBits(const tAlarmBits* bits, uint8_t out[ALARM_BYTES]) {
  for (size_t i = 0; i < ALARM_BYTES; ++i) out[i] = bits[i].load(std::memory_order_relaxed);
}

// Returns at the first byte with a masked alarm, so later bytes are not read.
uint8_t RelayAlarmPresent(const uint8_t alarms[ALARM_BYTES], const uint8_t mask[ALARM_BYTES]) {
  for (size_t i = 0; i < ALARM_BYTES; ++i) {
    if ((alarms[i] & mask[i]) != 0) return 1;
  }
  return 0;
}

void SetAlarmRelay(uint8_t state) {
  // A non-zero state leaves the line at its last level. Only state 0 reads the pin and writes the
  // opposite level.
  if (state != 0) return;
  if (GetGPIOPinState(kGpioAlarmRelay) == 1) {
    ClearGPIOPin(kGpioAlarmRelay);
  } else {
    SetGPIOPin(kGpioAlarmRelay);
  }
}

void EvaluateAlarmRelay(const uint8_t mask[ALARM_BYTES]) {
  uint8_t alarms[ALARM_BYTES];
  CopyAlarmBits(stAlarm, alarms);
  // The same state feeds both byAlarmState and the relay decision. The loop's other
  // SetAlarmRelay(RelayState()) calls toggle the line again in the same pass.
  const uint8_t state = RelayAlarmPresent(alarms, mask);
  byAlarmState.store(state, std::memory_order_relaxed);
  if (state == 0) SetAlarmRelay(0);
}
