/*
 * Reads the scalar values of a scenario line from text. ParseSpan cuts a unit suffix off, hands
 * the number to ParseDecimal and scales it to nanoseconds. ParseUtcInstant checks a fixed layout
 * field by field with Digits and DaysInMonth before converting. Every parser writes its output
 * only after all of its checks pass, so refused text leaves the target untouched.
 */
#include "tools/timesim/scenario_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "sim/receivers/civil_time.h"

namespace timesim {
namespace {

// 1000 days in nanoseconds is about 8.64e16, well below the int64 limit of about 9.22e18, so
// llround of any accepted span fits.
constexpr double kMaxSpanNs = 1000.0 * 86400.0 * 1e9;

struct Unit {
  const char* name;
  double ns;
};
// Longer names first, so "ms" is not read as "m" followed by "s".
constexpr Unit kUnits[] = {{"ns", 1.0}, {"us", 1e3}, {"ms", 1e6}, {"s", 1e9},
                           {"m", 60e9}, {"h", 3600e9}, {"d", 86400e9}};

// The strict comparison needs at least one character before the tail, so "ms" alone does not match
// the unit "ms".
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Exactly count ASCII digits with no sign, or false; "2027" at offset 0 gives 2027.
bool Digits(const std::string& text, size_t from, size_t count, int64_t* value) {
  if (from + count > text.size()) return false;
  int64_t result = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  *value = result;
  return true;
}

// Gregorian rule, so 2000 is leap and 2100 is not. The month must already be 1..12;
// ParseUtcInstant's short-circuit checks it before calling.
int DaysInMonth(int64_t year, int64_t month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Blanks are refused up front because strtoll would skip leading whitespace. The end check refuses
// "12x", and errno catches long long overflow.
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  if (parsed < min || parsed > max) return false;
  *value = static_cast<int64_t>(parsed);
  return true;
}

bool ParseDecimal(const std::string& text, double* value) {
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
  // strtod also takes "inf", "nan" and hexadecimal numbers; only decimals pass.
  if (text.find_first_of("xXnN") != std::string::npos) return false;
  *value = parsed;
  return true;
}

// Only a bare zero may lack a unit. The first unit whose name ends the text decides, and no
// shorter unit is tried after it. For example, "-2.5s" gives -2.5 * 1e9, which rounds to
// -2500000000.
bool ParseSpan(const std::string& text, int64_t* ns) {
  if (text == "0" || text == "+0" || text == "-0") {
    *ns = 0;
    return true;
  }
  for (const Unit& unit : kUnits) {
    if (!EndsWith(text, unit.name)) continue;
    double number = 0;
    if (!ParseDecimal(text.substr(0, text.size() - std::string(unit.name).size()), &number)) return false;
    const double span = number * unit.ns;
    // Written as a negated <= so that NaN is also refused. "1001d" gives 8.6486e16, which is above
    // the limit.
    if (!(std::fabs(span) <= kMaxSpanNs)) return false;
    *ns = std::llround(span);
    return true;
  }
  return false;
}

// One trailing 'Z' is dropped, and exactly 19 characters must remain. Second 60 is refused.
// "2027-03-10T12:00:00Z" gives 1804680000.
bool ParseUtcInstant(const std::string& text, int64_t* utc_s) {
  std::string body = text;
  if (!body.empty() && body.back() == 'Z') body.pop_back();
  if (body.size() != 19 || body[4] != '-' || body[7] != '-' || body[10] != 'T' || body[13] != ':' ||
      body[16] != ':') {
    return false;
  }
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(body, 0, 4, &year) || !Digits(body, 5, 2, &month) || !Digits(body, 8, 2, &day) ||
      !Digits(body, 11, 2, &hour) || !Digits(body, 14, 2, &minute) || !Digits(body, 17, 2, &second)) {
    return false;
  }
  if (year < 1970 || year > 2199 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  *utc_s = sim::UtcSecondsOf(year, month, day, hour, minute, second);
  return true;
}

}  // namespace timesim
