// The 64 alarm bits of the daemon and the alarm relay.
//
// Alarm n is bit (n % 8) of byte (n / 8). Any thread sets and clears its own
// alarms in `stAlarm`; P_Control scans the bits for edges once per pass,
// drives the relay and publishes them. Each byte is an atomic, so the
// read-modify-write of one bit never loses another thread's bit of the same
// byte. Alarm masks (relay, mail, trap) use the same 8-byte layout as plain
// bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int ALARM_COUNT = 64;
constexpr size_t ALARM_BYTES = 8;

// Alarms of the application core.
constexpr int ALARM_START = 0;          // start event of the supervision
constexpr int ALARM_POWER_FAIL_1 = 2;   // power-fail input GPIO 58
constexpr int ALARM_U1_LOW = 3;         // supply U1 below 21 V in the test
constexpr int ALARM_U2_LOW = 4;         // supply U2 below 21 V in the test
constexpr int ALARM_POWER_FAIL_2 = 5;   // GPIO 57
constexpr int ALARM_POWER_FAIL_3 = 6;   // GPIO 56
constexpr int ALARM_POWER_FAIL_4 = 7;   // GPIO 59
constexpr int ALARM_INPUT = 11;         // the alarm input

// The alarm relay drive line (output, 1 at start).
constexpr uint8_t kGpioAlarmRelay = 32;

using tAlarmBits = std::atomic<uint8_t>;

// The 64 alarm bits.
extern tAlarmBits stAlarm[ALARM_BYTES];
// 1 while an alarm enabled in the relay mask is set (OFS_ALSTATE_RELAY).
extern std::atomic<uint8_t> byAlarmState;

// Sets / clears bit n of an 8-byte alarm set; returns the set. Numbers
// outside 0..63 are ignored.
tAlarmBits* SetAlarm(tAlarmBits* bits, int n);
tAlarmBits* ClearAlarm(tAlarmBits* bits, int n);
bool IsAlarmSet(const tAlarmBits* bits, int n);
// Clears all 64 bits.
void ClearAllAlarms(tAlarmBits* bits);
// The 8 bytes as they are at this moment.
void CopyAlarmBits(const tAlarmBits* bits, uint8_t out[ALARM_BYTES]);

// 1 when any byte of the alarm bits ANDed with the same byte of the mask is
// non-zero (searched from byte 0), else 0.
uint8_t RelayAlarmPresent(const uint8_t alarms[ALARM_BYTES], const uint8_t mask[ALARM_BYTES]);

// The dynamic relay drive: with state 0 the relay line is inverted (read and
// written with the opposite level), with any other state left unchanged. An
// alarm is thus signalled by the line ceasing to change.
void SetAlarmRelay(uint8_t state);

// Relay evaluation of a pass: byAlarmState from the alarm bits and the relay
// mask; when no relay alarm is present the relay line is inverted once.
void EvaluateAlarmRelay(const uint8_t mask[ALARM_BYTES]);
