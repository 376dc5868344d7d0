/*
 * Reduces a run's per-second samples to summary figures. SettlingBelow scans backwards for the
 * final stretch under a bound. Accumulate gives the RMS and the largest |offset| over the tail
 * from an index. Summarise combines these with the first synchronised second, the worst offset
 * inside the outage window and the RMS over the last hour.
 */
#include "tools/timesim/series.h"

#include <cmath>
#include <cstdlib>

namespace timesim {
namespace {

constexpr int64_t kHour = 3600;

double AbsNs(const Sample& s) { return std::fabs(static_cast<double>(s.offset_ns)); }

void Accumulate(const std::vector<Sample>& samples, size_t from, double* rms, double* max_abs) {
  double squares = 0;
  double largest = 0;
  for (size_t i = from; i < samples.size(); ++i) {
    const double value = AbsNs(samples[i]);
    squares += value * value;
    if (value > largest) largest = value;
  }
  // A start at the end gives count 0 and RMS 0.
  const size_t count = samples.size() - from;
  *rms = count > 0 ? std::sqrt(squares / static_cast<double>(count)) : 0.0;
  *max_abs = largest;
}

}  // namespace

// With offsets 5, 2000, 300, 400 and a bound of 1000, the scan stops at index 2, so at_s is
// samples[2].t_s. If the last sample is not below the bound, at_s stays -1.
Settling SettlingBelow(const std::vector<Sample>& samples, int64_t bound_ns) {
  Settling settling;
  size_t from = samples.size();
  while (from > 0 && AbsNs(samples[from - 1]) < static_cast<double>(bound_ns)) --from;
  if (from == samples.size()) return settling;
  settling.at_s = samples[from].t_s;
  Accumulate(samples, from, &settling.rms_ns, &settling.max_abs_ns);
  return settling;
}

Summary Summarise(const std::vector<Sample>& samples, double host_seconds, int64_t outage_from_s,
                  int64_t outage_to_s) {
  Summary summary;
  summary.samples = static_cast<int64_t>(samples.size());
  summary.host_seconds = host_seconds;
  summary.below_1ms = SettlingBelow(samples, 1000000);
  summary.below_1us = SettlingBelow(samples, 1000);
  for (const Sample& s : samples) {
    if (s.synchronised) {
      summary.synchronised_s = s.t_s;
      break;
    }
  }
  for (const Sample& s : samples) {
    // The field starts at -1, so any sample inside the window lifts it to at least 0. A window
    // with from >= to holds no sample.
    if (s.t_s >= outage_from_s && s.t_s < outage_to_s && AbsNs(s) > summary.outage_max_abs_ns) {
      summary.outage_max_abs_ns = AbsNs(s);
    }
  }
  if (samples.empty()) return summary;
  summary.final_offset_ns = samples.back().offset_ns;
  // With a last t_s of 7199 the cut is 3599, so the tail starts at t_s 3600. A shorter run gives a
  // negative cut and takes the whole run.
  const int64_t last_hour = samples.back().t_s - kHour;
  size_t from = 0;
  while (from < samples.size() && samples[from].t_s <= last_hour) ++from;
  double ignored = 0;
  Accumulate(samples, from, &summary.rms_last_hour_ns, &ignored);
  return summary;
}

}  // namespace timesim
