/*
 * Builds one Sample per call from the simulated clock's reading, the configuration store, the
 * daemon's shared stratum, state and alarms, and the trim log's window column. The log is read in
 * pieces: Take calls FollowTrimLog, which reads only the bytes appended since trim_read_. It keeps
 * an unfinished last line in partial_ for the next call and leaves window_us_ at the last complete
 * data line's value. A sample therefore repeats the previous window when no new line has arrived.
 */
#include "tools/timesim/recorder.h"

#include <sstream>
#include <vector>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/time/clock_files.h"
#include "daemon/time/time_shared.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "sim/clock/fine_ns.h"
#include "tools/timesim/scenario_values.h"

namespace timesim {

bool TrimLogWindow(const std::string& line, int64_t* window_us) {
  // Data lines start with the time "hhmmss"; the header with "Time".
  if (line.size() < 6 || line[0] < '0' || line[0] > '9') return false;
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string field;
  while (in >> field) fields.push_back(field);
  // Time, date, drift, voltage, word, Os, Ons, Cs, Cns, source, stratum, event, aging, window.
  constexpr size_t kFields = 14;
  // Lines with another field count are refused, which leaves the caller's window as it was.
  if (fields.size() != kFields) return false;
  return ParseInteger(fields.back(), 0, 0x7fffffff, window_us);
}

Recorder::Recorder(const sim::Board& board, int max_stratum)
    : clock_(board), trim_log_(board.HostPath(TRIM_LOG_FILE)), max_stratum_(max_stratum) {}

void Recorder::FollowTrimLog() {
  std::ifstream in(trim_log_, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const std::ifstream::pos_type end = in.tellg();
  // A log that did not grow, or shrank, yields nothing and trim_read_ stays put.
  if (end <= trim_read_) return;
  in.seekg(trim_read_);
  std::string text(static_cast<size_t>(end - trim_read_), '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  trim_read_ = end;
  partial_ += text;
  size_t newline;
  while ((newline = partial_.find('\n')) != std::string::npos) {
    TrimLogWindow(partial_.substr(0, newline), &window_us_);
    partial_.erase(0, newline + 1);
  }
}

Sample Recorder::Take(int64_t t_s) {
  const sim::ClockReading reading = clock_.Read();
  Sample s;
  s.t_s = t_s;
  s.utc_ns = reading.utc_ns;
  s.offset_ns = reading.device_ns - reading.utc_ns;
  // Dividing by kFreqPerPpb turns the fine frequency units into ppb. Total is the whole frequency,
  // while the next line takes the oscillator's part alone.
  s.frequency_ppb = static_cast<double>(reading.frequency.Total()) / static_cast<double>(sim::kFreqPerPpb);
  s.oscillator_ppb =
      static_cast<double>(reading.frequency.oscillator) / static_cast<double>(sim::kFreqPerPpb);
  s.voltage = static_cast<double>(sim::ControlMicrovolts(reading.params.osc_word)) / 1e6;
  poConfigData->GetConfigLong(OFS_TINFO_SOFFSET_US, &s.correction_us);
  uint8_t quality = 0;
  poConfigData->GetConfigByte(OFS_TINFO_SQUALI, &quality);
  s.quality = quality;
  s.stratum = byStratumORB.load(std::memory_order_relaxed);
  // The sample counts as synchronised only when the stratum is below max_stratum_ and the state
  // flag is also set.
  s.synchronised = s.stratum < max_stratum_ && TestORBState(ORB_STATE_SYNCHRONISED);
  FollowTrimLog();
  s.window_us = window_us_;
  // Set alarm numbers are joined by '/', so alarms 2 and 5 give "2/5". With no alarm set the field
  // is empty.
  for (int n = 0; n < ALARM_COUNT; ++n) {
    if (!IsAlarmSet(stAlarm, n)) continue;
    if (!s.alarms.empty()) s.alarms += '/';
    s.alarms += std::to_string(n);
  }
  return s;
}

}  // namespace timesim
