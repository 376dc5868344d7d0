// timesim: runs the device's time thread and clock discipline on a fresh
// simulated device in virtual time, as a scenario file describes, and
// writes what happened each second (CSV), a summary and optionally a plot.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/timesim/report.h"
#include "tools/timesim/scenario.h"
#include "tools/timesim/scenario_values.h"
#include "tools/timesim/sim_run.h"

namespace {

// Reads and parses a scenario file, lets --duration replace its length, and runs it in virtual
// time through RunScenario, which writes per-second rows into the CSV stream when one is open. The
// samples are then summarised, with the scenario's first outage turned into whole seconds, and the
// summary text goes to standard output and optionally to a file. A plot needs the CSV, so its path
// is made from the SVG name when --csv is absent. Exit status 2 means wrong use; 1 means a read,
// run, write or plot failure.
constexpr const char kUsage[] =
    "usage: timesim SCENARIO [--csv FILE] [--summary FILE] [--plot FILE.svg] [--duration SPAN] [--keep]\n"
    "  --csv FILE        one line per second of world time (with --plot: FILE.svg's name with .csv)\n"
    "  --summary FILE    the summary also into FILE\n"
    "  --plot FILE.svg   offset and frequency over time, drawn with gnuplot\n"
    "  --duration SPAN   run this long instead of the scenario's duration (e.g. 2h)\n"
    "  --keep            keep the device root (its logs, trim log, board state)\n";

constexpr int64_t kPlotPoints = 3000;

// An empty string means that output is not wanted. duration_ns stays 0 unless --duration was
// given, and 0 keeps the scenario's own duration.
struct Options {
  std::string scenario;
  std::string csv;
  std::string summary;
  std::string plot;
  int64_t duration_ns = 0;
  bool keep = false;
};

// A value option matches only when another argument follows; otherwise it falls through to the
// final else and fails, so a trailing "--csv" is wrong use. The first argument not starting with
// '-' is the scenario, and a second such argument fails. A span that ParseSpan rejects, or one
// under one second (1e9 ns), also fails.
bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--keep") {
      o->keep = true;
    } else if (arg == "--csv" && has_value) {
      o->csv = argv[++i];
    } else if (arg == "--summary" && has_value) {
      o->summary = argv[++i];
    } else if (arg == "--plot" && has_value) {
      o->plot = argv[++i];
    } else if (arg == "--duration" && has_value) {
      if (!timesim::ParseSpan(argv[++i], &o->duration_ns) || o->duration_ns < 1000000000) return false;
    } else if (o->scenario.empty() && !arg.empty() && arg[0] != '-') {
      o->scenario = arg;
    } else {
      return false;
    }
  }
  return !o->scenario.empty();
}

// Replaces everything from the last dot, so "run.svg" gives "run.csv"; a name with no dot, such as
// "run", also gives "run.csv".
std::string CsvForPlot(const std::string& svg) {
  const size_t dot = svg.rfind('.');
  return (dot == std::string::npos ? svg : svg.substr(0, dot)) + ".csv";
}

// gnuplot reads the script from its standard input.
bool DrawPlot(const std::string& script) {
  // Fails when gnuplot cannot be started or when pclose reports a non-zero status, such as gnuplot
  // exiting with an error.
  FILE* gnuplot = popen("gnuplot", "w");
  if (gnuplot == nullptr) return false;
  std::fwrite(script.data(), 1, script.size(), gnuplot);
  return pclose(gnuplot) == 0;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(options.scenario, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "timesim: cannot read %s\n", options.scenario.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  timesim::Scenario scenario;
  std::string error;
  if (!timesim::ParseScenario(text.str(), &scenario, &error)) {
    std::fprintf(stderr, "timesim: %s: %s\n", options.scenario.c_str(), error.c_str());
    return 1;
  }
  if (options.duration_ns > 0) scenario.duration_ns = options.duration_ns;
  if (options.csv.empty() && !options.plot.empty()) options.csv = CsvForPlot(options.plot);

  std::ofstream csv;
  timesim::RunOptions run;
  run.keep_root = options.keep;
  if (!options.csv.empty()) {
    csv.open(options.csv, std::ios::trunc);
    if (!csv) {
      std::fprintf(stderr, "timesim: cannot write %s\n", options.csv.c_str());
      return 1;
    }
    run.csv = &csv;
  }
  timesim::RunResult result;
  if (!timesim::RunScenario(scenario, run, &result, &error)) {
    std::fprintf(stderr, "timesim: %s\n", error.c_str());
    return 1;
  }
  // Closing flushes the last rows to the file before gnuplot is given its path.
  csv.close();
  // Only the first outage is summarised. Division truncates, so from_ns 1500000000 becomes second
  // 1, and without outages both bounds stay 0.
  int64_t outage_from_s = 0;
  int64_t outage_to_s = 0;
  if (!scenario.outages.empty()) {
    outage_from_s = scenario.outages.front().from_ns / 1000000000;
    outage_to_s = scenario.outages.front().to_ns / 1000000000;
  }
  const timesim::Summary summary =
      timesim::Summarise(result.samples, result.host_seconds, outage_from_s, outage_to_s);
  const std::string summary_text = timesim::FormatSummary(BaseName(options.scenario), summary);
  std::fputs(summary_text.c_str(), stdout);
  if (options.keep) std::printf("device root: %s\n", result.root.c_str());
  if (!options.summary.empty()) {
    std::ofstream out(options.summary, std::ios::trunc);
    out << summary_text;
    // This is checked after writing, so a failed open and a failed write both end up here.
    if (!out) {
      std::fprintf(stderr, "timesim: cannot write %s\n", options.summary.c_str());
      return 1;
    }
  }
  if (!options.plot.empty()) {
    // The near-zero panel shows the settled offsets with room around them.
    const double settled = summary.below_1us.at_s >= 0   ? summary.below_1us.max_abs_ns
                           : summary.below_1ms.at_s >= 0 ? summary.below_1ms.max_abs_ns
                                                         : 1e6;
    // A settled maximum of 400 ns gives the 1000 ns floor and 5000 ns gives 6000. A run that never
    // gets below 1 ms uses 1e6 and so gets 1.2e6.
    const double zoom = settled > 1000.0 ? settled * 1.2 : 1000.0;
    // About 3000 points a line keep the SVG small for a day's run.
    const int64_t step = summary.samples / kPlotPoints + 1;
    if (!DrawPlot(timesim::PlotScript(options.csv, options.plot, BaseName(options.scenario), zoom, step))) {
      std::fprintf(stderr, "timesim: gnuplot could not draw %s\n", options.plot.c_str());
      return 1;
    }
  }
  return 0;
}
