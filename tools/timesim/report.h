// What a simulator run writes: the CSV of its samples, the summary text and
// the gnuplot script of its plot.
#pragma once

#include <ostream>
#include <string>

#include "tools/timesim/series.h"

namespace timesim {

void WriteCsvHeader(std::ostream& out);
void WriteCsvRow(std::ostream& out, const Sample& sample);

// The summary as "key: value" lines (seconds, ns), "never" for what the
// run did not reach.
std::string FormatSummary(const std::string& name, const Summary& summary);

// A gnuplot script that draws the offset of the CSV (whole, and within
// +-zoom_ns) and the oscillator's frequency error into an SVG file, every
// step-th line.
std::string PlotScript(const std::string& csv_path, const std::string& svg_path, const std::string& title,
                       double zoom_ns, int64_t step);

}  // namespace timesim
