// TZ rule strings after POSIX, with the zone database's extensions: names in
// angle brackets, rule times from -167 to 167 hours.
#include "tools/seasongen/posix_tz.h"

#include <cctype>

#include "src/orb_util/utc_calendar.h"

namespace seasongen {
namespace {

// Parses with one index; a failing Take consumes nothing, but Number, Name and Duration may
// consume characters before failing, and any failure ends the whole parse. It holds a reference,
// so the string must outlive the Cursor.
class Cursor {
 public:
  explicit Cursor(const std::string& s) : s_(s) {}
  bool AtEnd() const { return i_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  // Returns false only when no digit is read: "2a" gives 2 and stops at 'a', and digits past
  // max_digits are left for the next step.
  bool Number(int max_digits, int* value) {
    int n = 0, v = 0;
    while (n < max_digits && std::isdigit(static_cast<unsigned char>(Peek()))) {
      v = v * 10 + (s_[i_++] - '0');
      ++n;
    }
    *value = v;
    return n > 0;
  }
  // Bracketed names allow letters, digits, '+' and '-', and drop the brackets, so "<+0330>" gives
  // "+0330". Plain names are letters only. Both need at least three characters.
  bool Name(std::string* name) {
    size_t begin = i_;
    if (Take('<')) {
      while (!AtEnd() && Peek() != '>') {
        char c = Peek();
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') return false;
        ++i_;
      }
      if (!Take('>')) return false;
      *name = s_.substr(begin + 1, i_ - begin - 2);
    } else {
      while (std::isalpha(static_cast<unsigned char>(Peek()))) ++i_;
      *name = s_.substr(begin, i_ - begin);
    }
    return name->size() >= 3;
  }
  // [+-]hh[:mm[:ss]] in seconds; max_hours 24 for offsets, 167 for rule times.
  bool Duration(int max_hours, int32_t* secs) {
    int sign = 1;
    if (Take('-')) {
      sign = -1;
    } else {
      Take('+');
    }
    int h = 0, m = 0, s = 0;
    // Three hour digits leave room for the 167-hour limit of rule times; "1:30" gives 5400
    // seconds.
    if (!Number(3, &h) || h > max_hours) return false;
    if (Take(':')) {
      if (!Number(2, &m) || m > 59) return false;
      if (Take(':') && (!Number(2, &s) || s > 59)) return false;
    }
    *secs = sign * (h * 3600 + m * 60 + s);
    return true;
  }

 private:
  const std::string& s_;
  size_t i_ = 0;
};

// Mm.w.d takes month 1-12, week 1-5 and weekday 0-6; Jn takes 1-365; a bare n takes 0-365. Without
// "/time" the switch is at 7200 seconds.
bool ParseRule(Cursor& c, PosixRule* r) {
  int a = 0, b = 0, d = 0;
  if (c.Take('M')) {
    if (!c.Number(2, &a) || !c.Take('.') || !c.Number(1, &b) || !c.Take('.') || !c.Number(1, &d)) return false;
    if (a < 1 || a > 12 || b < 1 || b > 5 || d > 6) return false;
    r->kind = PosixRule::kMonthWeekDay;
    r->month = a;
    r->week = b;
    r->weekday = d;
  } else if (c.Take('J')) {
    if (!c.Number(3, &a) || a < 1 || a > 365) return false;
    r->kind = PosixRule::kJulianNoLeap;
    r->day = a;
  } else {
    if (!c.Number(3, &a) || a > 365) return false;
    r->kind = PosixRule::kZeroBasedDay;
    r->day = a;
  }
  r->time = 7200;
  if (c.Take('/') && !c.Duration(167, &r->time)) return false;
  return true;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int MonthLength(int64_t y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The rule's date and time in the year, counted in local seconds as if UTC.
int64_t RuleLocalTime(const PosixRule& r, int64_t year) {
  // For Mm.w.d, d is the day offset from the 1st to the first wanted weekday, plus whole weeks,
  // pulled back a week while past the month's end, so week 5 means the last. If March 1 falls one
  // day after the wanted weekday, d = 6 + 28 = 34, then 27: March 28.
  int64_t days = 0;
  switch (r.kind) {
    case PosixRule::kMonthWeekDay: {
      int64_t first = DaysFromCivil(year, r.month, 1);
      int64_t d = (r.weekday - WeekdayOfDays(first) + 7) % 7 + (r.week - 1) * 7;
      while (d >= MonthLength(year, r.month)) d -= 7;
      days = first + d;
      break;
    }
    case PosixRule::kJulianNoLeap:
      // Jn never counts February 29: in leap years days from 60 on move up by one, so J60 is 1
      // March in every year.
      days = DaysFromCivil(year, 1, 1) + r.day - 1 + (IsLeap(year) && r.day >= 60 ? 1 : 0);
      break;
    case PosixRule::kZeroBasedDay:
      // n counts from 0 and does count February 29, so 59 is 29 February in a leap year.
      days = DaysFromCivil(year, 1, 1) + r.day;
      break;
  }
  // The result is local wall-clock seconds counted from the epoch; PosixSwitches subtracts the
  // offset in force before the switch to get Unix time.
  return days * 86400 + r.time;
}

bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

}  // namespace

bool ParsePosixTz(const std::string& text, PosixTz* out, std::string* error) {
  *out = PosixTz();
  Cursor c(text);
  int32_t offset = 0;
  // The offsets in the string count west of UTC as positive: "CET-1" parses -3600, stored as +3600
  // east.
  if (!c.Name(&out->std_name) || !c.Duration(24, &offset)) return Fail(error, "bad standard time in \"" + text + "\"");
  out->std_utoff = -offset;
  if (c.AtEnd()) return true;

  out->has_dst = true;
  if (!c.Name(&out->dst_name)) return Fail(error, "bad summer time name in \"" + text + "\"");
  // Without an explicit summer offset, summer time is one hour ahead of standard time.
  out->dst_utoff = out->std_utoff + 3600;
  if (c.Peek() != ',' && !c.AtEnd()) {
    if (!c.Duration(24, &offset)) return Fail(error, "bad summer time offset in \"" + text + "\"");
    out->dst_utoff = -offset;
  }
  // A rule with a summer name but no dates, such as "EST5EDT", is refused.
  if (!c.Take(',')) return Fail(error, "summer time without switching dates in \"" + text + "\"");
  if (!ParseRule(c, &out->start) || !c.Take(',') || !ParseRule(c, &out->end) || !c.AtEnd()) {
    return Fail(error, "bad switching dates in \"" + text + "\"");
  }
  return true;
}

// The start is given in standard local time and the end in summer local time, so each is converted
// with the offset in force just before it.
void PosixSwitches(const PosixTz& tz, int64_t year, int64_t* start, int64_t* end) {
  *start = RuleLocalTime(tz.start, year) - tz.std_utoff;
  *end = RuleLocalTime(tz.end, year) - tz.dst_utoff;
}

LocalState PosixStateAt(const PosixTz& tz, int64_t t) {
  const LocalState standard{tz.std_utoff, false};
  if (!tz.has_dst) return standard;
  const LocalState summer{tz.dst_utoff, true};
  // The latest switch at or before t among the switches of this year and the
  // years around it; at equal instants the start wins (summer time all year).
  int64_t best = INT64_MIN;
  LocalState state = standard;
  int64_t year = UtcYearOf(t);
  // Switches from the neighbouring years are checked too: in early January the previous year's
  // last switch decides, even when it fell late in that year.
  for (int64_t y = year - 1; y <= year + 1; ++y) {
    int64_t start = 0, end = 0;
    PosixSwitches(tz, y, &start, &end);
    if (end <= t && end > best) {
      best = end;
      state = standard;
    }
    if (start <= t && start >= best) {
      best = start;
      state = summer;
    }
  }
  return state;
}

}  // namespace seasongen
