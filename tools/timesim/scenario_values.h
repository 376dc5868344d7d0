// The values of a scenario line: integers, decimals, spans with a unit and
// UTC instants. Each returns false for text that is not wholly one of them
// or lies outside its range, and never reads past the text.
#pragma once

#include <cstdint>
#include <string>

namespace timesim {

bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value);
// A finite decimal number ("12.5", "-3", "1e-3").
bool ParseDecimal(const std::string& text, double* value);
// A span with its unit (ns, us, ms, s, m, h, d), optionally signed and
// decimal ("+100ms", "-2.5s", "90m"); "0" alone is 0. At most 1000 days.
bool ParseSpan(const std::string& text, int64_t* ns);
// "YYYY-MM-DDTHH:MM:SS" with an optional "Z", years 1970..2199, as POSIX
// seconds.
bool ParseUtcInstant(const std::string& text, int64_t* utc_s);

}  // namespace timesim
