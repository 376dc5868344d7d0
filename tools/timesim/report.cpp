/*
 * Turns samples and a summary into text. WriteCsvHeader followed by one WriteCsvRow per sample
 * gives a CSV, and PlotScript addresses its columns by number: $1 t_s, $3 offset_ns and $6
 * oscillator_ppb. FormatSummary writes "key: value" lines, where a negative second count means a
 * threshold was never reached; the statistics after it are then shown as "-".
 */
#include "tools/timesim/report.h"

#include <cinttypes>
#include <cstdio>

namespace timesim {
namespace {

std::string Seconds(int64_t s) { return s < 0 ? "never" : std::to_string(s) + " s"; }

std::string Ns(double ns) {
  char text[40];
  std::snprintf(text, sizeof text, "%.1f ns", ns);
  return text;
}

// The world's UTC as YYYY-MM-DDTHH:MM:SS.fffffffffZ.
std::string UtcText(int64_t utc_ns) {
  // Division truncates toward zero, so a negative instant gets a negative remainder; borrowing one
  // second keeps ns within 0..999999999. Example: -1500000000 gives s -1 and ns -500000000, which
  // becomes s -2 and ns 500000000.
  int64_t s = utc_ns / 1000000000;
  int64_t ns = utc_ns % 1000000000;
  if (ns < 0) {
    ns += 1000000000;
    --s;
  }
  const time_t t = static_cast<time_t>(s);
  tm parts{};
  gmtime_r(&t, &parts);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09" PRId64 "Z", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, ns);
  return text;
}

}  // namespace

void WriteCsvHeader(std::ostream& out) {
  out << "t_s,utc,offset_ns,correction_us,frequency_ppb,oscillator_ppb,voltage_v,stratum,quality,window_us,synchronised,alarms\n";
}

void WriteCsvRow(std::ostream& out, const Sample& s) {
  char numbers[256];
  // The numeric columns follow the header order after utc. The trailing comma precedes alarms, so
  // a row without alarms ends in a comma.
  std::snprintf(numbers, sizeof numbers, "%" PRId64 ",%" PRId32 ",%.4f,%.4f,%.5f,%d,%d,%" PRId64 ",%d,",
                s.offset_ns, s.correction_us, s.frequency_ppb, s.oscillator_ppb, s.voltage, s.stratum, s.quality, s.window_us,
                s.synchronised ? 1 : 0);
  out << s.t_s << ',' << UtcText(s.utc_ns) << ',' << numbers << s.alarms << '\n';
}

std::string FormatSummary(const std::string& name, const Summary& m) {
  std::string text;
  auto line = [&text](const std::string& key, const std::string& value) { text += key + ": " + value + "\n"; };
  line("scenario", name);
  line("seconds simulated", std::to_string(m.samples));
  line("below 1 ms from", Seconds(m.below_1ms.at_s));
  // RMS and max after a threshold only exist once that threshold was reached.
  line("after that RMS", m.below_1ms.at_s < 0 ? "-" : Ns(m.below_1ms.rms_ns));
  line("after that max", m.below_1ms.at_s < 0 ? "-" : Ns(m.below_1ms.max_abs_ns));
  line("below 1 us from", Seconds(m.below_1us.at_s));
  line("after that RMS", m.below_1us.at_s < 0 ? "-" : Ns(m.below_1us.rms_ns));
  line("after that max", m.below_1us.at_s < 0 ? "-" : Ns(m.below_1us.max_abs_ns));
  line("synchronised from", Seconds(m.synchronised_s));
  line("RMS last hour", Ns(m.rms_last_hour_ns));
  // A negative outage maximum leaves this line out of the summary.
  if (m.outage_max_abs_ns >= 0) line("outage max", Ns(m.outage_max_abs_ns));
  line("final offset", Ns(static_cast<double>(m.final_offset_ns)));
  char host[32];
  std::snprintf(host, sizeof host, "%.2f s", m.host_seconds);
  line("host time", host);
  return text;
}

std::string PlotScript(const std::string& csv_path, const std::string& svg_path, const std::string& title,
                       double zoom_ns, int64_t step) {
  // Quotes in the names would end gnuplot's strings: they are left out.
  auto clean = [](std::string text) {
    std::string out;
    for (char c : text) {
      if (c != '"' && c != '\\' && c != '\n') out += c;
    }
    return out;
  };
  std::string s;
  s += "set terminal svg size 1000,700 dynamic noenhanced background rgb 'white'\n";
  s += "set output \"" + clean(svg_path) + "\"\n";
  s += "set datafile separator ','\n";
  s += "set key top right\nset grid\n";
  s += "set multiplot layout 3,1 title \"" + clean(title) + "\"\n";
  s += "set xlabel 'hours since start'\n";
  const std::string data = "\"" + clean(csv_path) + "\" every " + std::to_string(step < 1 ? 1 : step) +
                           "::1 using ($1/3600.0):";
  s += "set ylabel 'offset (us)'\n";
  s += "plot " + data + "($3/1000.0) with lines lw 1 title 'device - UTC'\n";
  char zoom[96];
  // Example: zoom_ns 5000 gives "set yrange [-5.000:5.000]" in microseconds.
  std::snprintf(zoom, sizeof zoom, "set yrange [%.3f:%.3f]\n", -zoom_ns / 1000.0, zoom_ns / 1000.0);
  s += zoom;
  s += "set ylabel 'offset, near 0 (us)'\n";
  s += "plot " + data + "($3/1000.0) with lines lw 1 title 'device - UTC'\n";
  // Without this the third plot would keep the zoomed range.
  s += "set autoscale y\n";
  // The time base's slews (up to 50 ms a second) would hide the oscillator.
  s += "set ylabel 'frequency error (ppb)'\n";
  s += "plot " + data + "6 with lines lw 1 title 'oscillator (without the slews)'\n";
  s += "unset multiplot\n";
  return s;
}

}  // namespace timesim
