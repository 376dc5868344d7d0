// The choice of a channel's program by date and of a program's command by
// the minute of the week.
#include <cstdint>

#include "daemon/services/program_file.h"

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kMinutesPerWeek = 7 * kMinutesPerDay;
constexpr uint8_t kWeekMask = 0x7F;
// Command values up to this one are returned only in the minute their node matches; 128 means no
// command.
constexpr uint8_t kLastPulse = 100;
constexpr uint8_t kCommandNone = 128;
// LatestOccurrence takes every month as 31 days long.
constexpr int kLastDay = 31;
constexpr int kLastMonth = 12;

struct Date {
  int year;
  int month;
  int day;
};
bool Before(const Date& a, const Date& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}
bool Same(const Date& a, const Date& b) { return !Before(a, b) && !Before(b, a); }

// 0-92 map to 2000-2092 and every other value to 1900 + value (93 gives 1993, 254 gives 2154).
int NodeYear(uint8_t year) { return year <= 92 ? 2000 + year : 1900 + year; }

// The most recent date at or before `today` that the pattern (year, month,
// day; PROG_ANY = every) matches; false when there is none. Dates compare
// as numbers (day 1-31 in every month).
bool LatestOccurrence(const uint8_t* node, const Date& today, Date& out) {
  const bool any_year = node[0] == PROG_ANY;
  const bool any_month = node[1] == PROG_ANY;
  const bool any_day = node[2] == PROG_ANY;
  const int first_year = any_year ? today.year : NodeYear(node[0]);
  // Any year tries this year and then the previous one; a fixed year tries only itself.
  const int last_year = any_year ? today.year - 1 : first_year;
  for (int year = first_year; year >= last_year; --year) {
    // A year still ahead has no occurrence yet.
    if (year > today.year) return false;
    const int month_limit = year == today.year ? today.month : kLastMonth;
    // Any month picks the latest month allowed: today's month in this year, December in an earlier
    // one.
    int month = any_month ? month_limit : node[1];
    // A fixed month still ahead this year moves to last year when the year is any, and otherwise
    // ends in false.
    if (month > month_limit) continue;
    const int day_limit = (year == today.year && month == today.month) ? today.day : kLastDay;
    int day = any_day ? day_limit : node[2];
    // Example: today 2024-03-10 and pattern any/any/15 gives 2024-02-15. In January the step back
    // is impossible, so the loop goes on to December of the year before (any year only).
    if (day > day_limit) {
      // A given day still ahead: the month before, for every month.
      if (!any_month || month <= 1) continue;
      --month;
    }
    out = Date{year, month, day};
    return true;
  }
  return false;
}

// tm_wday counts from Sunday = 0, so Sunday becomes 6 and Monday 0.
int WeekdayIndex(const tm& now) { return (now.tm_wday + 6) % 7; }  // Monday 0
bool InMask(uint8_t mask, int weekday) { return (mask & (1u << weekday)) != 0; }

// Minute of week of the node's most recent occurrence at or before `now`
// (minute of week `minute_now`); `matches` when it is now.
int Occurrence(const uint8_t* node, const tm& now, int minute_now, bool& matches) {
  const uint8_t hour = node[0];
  const uint8_t minute = node[1];
  const uint8_t mask = node[2] & kWeekMask;
  const int today = WeekdayIndex(now);
  const bool any_hour = hour == PROG_ANY;
  const bool any_minute = minute == PROG_ANY;
  const bool hour_now = any_hour || hour == now.tm_hour;
  matches = false;
  int day = -1;
  int at_hour = 0;
  int at_minute = 0;
  // Today's own times are tried first, and only when today's bit is set.
  if (InMask(mask, today)) {
    if (hour_now && (any_minute || minute == now.tm_min)) {
      matches = true;
      return minute_now;
    }
    // Example: now 14:30 and node 14:10 give today at 14:10. With any hour and node minute 10, it
    // is 14:10 as well.
    if (hour_now && minute < now.tm_min) {
      day = today, at_hour = now.tm_hour, at_minute = minute;
    } else if (any_hour && minute > now.tm_min && now.tm_hour > 0) {
      day = today, at_hour = now.tm_hour - 1, at_minute = minute;
    } else if (!any_hour && hour < now.tm_hour) {
      day = today, at_hour = hour, at_minute = any_minute ? 59 : minute;
    }
  }
  if (day < 0) {
    // The latest masked day in the past week, including today one week back (back = 7), at the
    // latest time the pattern allows that day.
    for (int back = 1; back <= 7; ++back) {
      const int weekday = (today + 7 - back) % 7;
      if (InMask(mask, weekday)) {
        day = weekday;
        break;
      }
    }
    at_hour = any_hour ? 23 : hour;
    at_minute = any_minute ? 59 : minute;
  }
  int occurrence = day * kMinutesPerDay + at_hour * 60 + at_minute;
  // Keeps the result within (minute_now - 10080, minute_now]. Monday 00:10 (minute 10) with a node
  // at Sunday 23:00 gives 10020, which becomes -60.
  if (occurrence > minute_now) occurrence -= kMinutesPerWeek;
  return occurrence;
}

}  // namespace

template <typename Visit>
void CProgram::WalkNodes(uint16_t first, Visit visit) const {
  uint16_t index = first;
  // At most 1280 nodes (10240 / 8) are walked, so a node list that loops back still ends.
  for (size_t walked = 0; walked < PROG_POOL_LEN / PROG_NODE_LEN && NodeInPool(index); ++walked) {
    if (!visit(Payload(index))) return;
    index = NextNode(index);
  }
}

int CProgram::FindActualProgram(int channel_index, const tm& now) const {
  if (channel_index < 0 || channel_index >= PROG_CHANNELS) return 0;
  const Date today{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday};
  bool have_latest = false;
  Date latest{};
  int latest_program = 0;
  int program = -1;
  // A node whose latest date is today ends the walk. For program 0 it falls back to the latest
  // program met among the nodes before it in the list.
  WalkNodes(FirstNode(abyChannels_, channel_index), [&](const uint8_t* node) {
    Date date{};
    if (!LatestOccurrence(node, today, date)) return true;
    if (Same(date, today)) {
      // Program 0 today: the one of the latest date met before it.
      program = node[3] != 0 ? node[3] : latest_program;
      return false;
    }
    // The latest date wins, and on equal dates the first node met stays.
    if (!have_latest || Before(latest, date)) {
      have_latest = true;
      latest = date;
      latest_program = node[3];
    }
    return true;
  });
  // program is 0 or above only when a node fell on today; otherwise the result is the program of
  // the latest past date, or 0 when there is none.
  return program >= 0 ? program : latest_program;
}

uint8_t CProgram::FindActualCommand(int program, const tm& now) const {
  if (program < 1 || program > PROG_PROGRAMS) return kCommandNone;
  // Minutes since Monday 00:00: Tuesday 01:05 gives 1440 + 65 = 1505.
  const int minute_now = WeekdayIndex(now) * kMinutesPerDay + now.tm_hour * 60 + now.tm_min;
  bool any = false;
  int best = 0;
  uint8_t value = kCommandNone;
  bool at_once = false;
  WalkNodes(FirstNode(abyPrograms_, program - 1), [&](const uint8_t* node) {
    // Nodes without any weekday bit are skipped, so Occurrence always finds a day.
    if ((node[2] & kWeekMask) == 0) return true;
    bool matches = false;
    const int occurrence = Occurrence(node, now, minute_now, matches);
    if (matches) {
      value = node[3];
      at_once = true;
      return false;
    }
    // The largest occurrence is the most recent; on a tie the first node met stays.
    if (!any || occurrence > best) {
      any = true;
      best = occurrence;
      value = node[3];
    }
    return true;
  });
  if (at_once) return value;
  // Without a node matching now, the most recent value counts only above 100: 50 gives 128, while
  // 200 gives 200. A program with no nodes gives 128.
  return value <= kLastPulse ? kCommandNone : value;
}
