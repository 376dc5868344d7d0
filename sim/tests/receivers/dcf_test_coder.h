// The tests' own DCF77 coder: the bits of a minute from its fields, after
// the DCF77 format, written here independently of the device's coder, and
// pulse trains of such minutes.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/receivers/dcf_decoder.h"

namespace sim {

struct MinuteFields {
  int year2;  // two digits
  int month;
  int day;
  int weekday;  // 1 Monday .. 7 Sunday
  int hour;
  int minute;
  bool summer;
  bool announce;
  bool leap_warning;
};

inline void PutBcd(std::vector<int>& bits, int first, int n, int value) {
  for (int i = 0; i < n; ++i) bits[first + i] = i < 4 ? (value % 10 >> i) & 1 : (value / 10 >> (i - 4)) & 1;
}

inline void PutParity(std::vector<int>& bits, int first, int last) {
  int ones = 0;
  for (int s = first; s < last; ++s) ones += bits[s];
  bits[last] = ones % 2;
}

// The 59 bits (seconds 0..58) of a minute.
inline std::vector<int> CodeDcfMinute(const MinuteFields& f) {
  std::vector<int> bits(59, 0);
  bits[16] = f.announce ? 1 : 0;
  bits[17] = f.summer ? 1 : 0;
  bits[18] = f.summer ? 0 : 1;
  bits[19] = f.leap_warning ? 1 : 0;
  bits[20] = 1;
  PutBcd(bits, 21, 7, f.minute);
  PutParity(bits, 21, 28);
  PutBcd(bits, 29, 6, f.hour);
  PutParity(bits, 29, 35);
  PutBcd(bits, 36, 6, f.day);
  for (int i = 0; i < 3; ++i) bits[42 + i] = (f.weekday >> i) & 1;
  PutBcd(bits, 45, 5, f.month);
  PutBcd(bits, 50, 8, f.year2);
  PutParity(bits, 36, 58);
  return bits;
}

constexpr int64_t kTrainSec = 1000000000;

// A pulse train: minutes one after the other from `start_ns`, with a pulse
// of 100 or 200 ms per bit, none in second 59; a leap minute also has a
// short pulse in second 59 and none in second 60.
class Train {
 public:
  explicit Train(int64_t start_ns) : at_(start_ns) {}
  void Minute(const std::vector<int>& bits, bool leap = false) {
    for (size_t s = 0; s < bits.size(); ++s) Pulse(bits[s] != 0 ? 200 : 100);
    if (leap) Pulse(100);
    Gap();
  }
  void Gap() { at_ += kTrainSec; }  // a second without pulse
  void Pulse(int length_ms) {
    DcfPulse pulse;
    pulse.start_ns = at_ + jitter_;
    pulse.length_ms = length_ms;
    pulse.label_s = at_ / kTrainSec;
    pulses_.push_back(pulse);
    at_ += kTrainSec;
    jitter_ = jitter_ == 0 ? 3000000 : 0;  // a receiver's marks are not exact
  }
  std::vector<DcfPulse>& pulses() { return pulses_; }

 private:
  int64_t at_;
  int64_t jitter_ = 0;
  std::vector<DcfPulse> pulses_;
};

}  // namespace sim
