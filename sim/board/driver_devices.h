// The character devices of the board's main kernel module "orb7710mod"
// ("/dev/orb_7710_0" .. "/dev/orb_7710_8", minor 5 unused; the SINEC
// driver "/dev/sinec" is in sinec_driver.h), the A/D converter inputs ("/dev/adc0" ..
// "/dev/adc3", plain files with one little-endian 16-bit sample) and the
// kernel time-base switch. The clock lines' devices "/dev/orb_7710_7" and
// "/dev/orb_7710_8" are the lines' driver (sim/lines/line_driver.h).
//
// Wrong record sizes fail with EINVAL. A read with nothing new: the NTP
// sample device fails with EAGAIN, a DCF input returns 0 bytes.
//
// Records the programs write are kept in the board state (read them with
// ReadState<T>(board, T::kFile)); records the board delivers are put there
// with the Put/Set functions below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/board/board.h"
#include "sim/board/device.h"
#include "sim/board/board_state.h"
#include "sim/board/sinec_driver.h"

namespace sim {

// ---- Record sizes of the main module's devices.
constexpr size_t kRefclockRecordSize = 6;  // orb_7710_0, write
constexpr size_t kNtpSampleSize = 104;     // orb_7710_1, read
constexpr size_t kDcfRecordSize = 32;      // orb_7710_2/3, read
constexpr size_t kSeasonRecordSize = 8;    // orb_7710_2/3, write
constexpr size_t kStepRecordSize = 8;      // orb_7710_4, write
// ioctl of a DCF input: with a pointer argument the 32-bit second counter is
// stored there (result 0); with argument 0 the result is the counter.
constexpr unsigned long kDcfSecondCounterRequest = 1;

struct RefclockState {
  static constexpr const char* kFile = "ntp_refclock.state";
  uint32_t writes = 0;
  uint8_t record[kRefclockRecordSize] = {};  // stratum, leap indicator, reference id
  uint8_t reserved[2] = {};
};

struct NtpSampleState {
  static constexpr const char* kFile = "ntp_sample.state";
  uint32_t pending = 0;  // a sample waits to be read
  uint8_t record[kNtpSampleSize] = {};
};

struct DcfInputState {  // records "dcf1.state" (orb_7710_2) and "dcf2.state" (orb_7710_3)
  uint32_t pending = 0;
  uint8_t record[kDcfRecordSize] = {};
  uint32_t season_writes = 0;
  uint8_t season[kSeasonRecordSize] = {};  // standard offset, daylight-saving shift
};
std::string DcfStateFile(int input);  // input 1 or 2

struct TimeStepState {
  static constexpr const char* kFile = "time_step.state";
  uint32_t steps = 0;
  int32_t last_seconds = 0;
  int32_t last_second_word = 0;
  int32_t reserved = 0;
  int64_t total_seconds = 0;
};

struct TimeBaseState {
  static constexpr const char* kFile = "timebase.state";
  uint32_t enabled = 0;
  uint32_t switches = 0;
};

// Records the board delivers to the next read. A DCF record put in takes
// the input over from its receiver (sim/receivers/receiver_settings.h).
int PutNtpSample(const Board& board, const uint8_t (&record)[kNtpSampleSize]);
int PutDcfRecord(const Board& board, int input, const uint8_t (&record)[kDcfRecordSize]);

// The time device steps the device clock by whole seconds through this
// handler (the device clock registers it; the handler returns 0 or -1).
// Returns the handler set before.
using TimeStepHandler = std::function<int(const Board& board, int64_t seconds)>;
TimeStepHandler SetTimeStepHandler(TimeStepHandler handler);

// The kernel time-base switch (system call 379): arg 1 enables, 0 disables.
long SwitchTimeBase(const Board& board, long arg);
bool TimeBaseEnabled(const Board& board);

// The devices themselves; the caller has checked node and module.
std::unique_ptr<Device> OpenMainModuleDevice(const Board& board, int minor, int flags, int* error);

// ---- A/D converter inputs.
constexpr int kAdcChannels = 4;
// Raw values of a fresh board: about 24 V on both supplies (adc0, adc2) and
// small clock-line currents (adc1, adc3).
constexpr uint16_t kDefaultSupplyRaw = 3288;
constexpr uint16_t kDefaultLineCurrentRaw = 40;
// "/dev/adcN" -> N, else -1.
int AdcChannel(const std::string& device_path);
int SetAdc(const Board& board, int channel, uint16_t value);
int GetAdc(const Board& board, int channel);  // -1 when the node is missing
int LayoutAdc(const Board& board);

}  // namespace sim
