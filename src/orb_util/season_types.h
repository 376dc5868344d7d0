// Records of the season tables: a season is a named local-time rule, a
// standard offset from UTC and optionally a daylight-saving (summer time)
// rule. Seasons 0..79 come from the maker's table, 80..99 from the user table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// 1993-01-01 00:00:00 UTC as Unix time: the epoch of the tables' instants.
constexpr time_t SEASON_EPOCH = 725846400;

constexpr unsigned SEASON_COUNT = 100;
constexpr unsigned SEASON_MAKER_COUNT = 80;
constexpr unsigned SEASON_USER_COUNT = 20;
constexpr unsigned SEASON_FIRST_USER = 80;

// Length of a season name in the files and in the table (without the NUL).
constexpr size_t SEASON_NAME_LEN = 30;
// Part of the name carried in a tstSeasonEntry (not necessarily terminated).
constexpr size_t SEASON_ENTRY_NAME_LEN = 26;

// Entry types.
constexpr uint8_t SEASON_TYPE_EMPTY = 0;       // no season in this slot
constexpr uint8_t SEASON_TYPE_FIXED_DATES = 1; // one fixed pair of switching instants
constexpr uint8_t SEASON_TYPE_YEARLY = 2;      // yearly rule (month, week, weekday, time)
constexpr uint8_t SEASON_TYPE_NO_DST = 5;      // fixed offset without summer time

// Status bits of GetSeasonOffset.
constexpr int SEASON_STATUS_ANNOUNCE = 0x1;  // a switch is due within the next hour
constexpr int SEASON_STATUS_SUMMER = 0x2;    // summer time is in force

// One switching rule: the weekday `cWeek` of the month (1, 2 ... from the
// start of the month; -1 the last, -2 the second to last ...), at `wTime`
// minutes after midnight.
struct tstSeasonDate {
  uint8_t byMonth;    // 1..12
  int8_t cWeek;
  uint8_t byWeekday;  // 0 or 7 Sunday, 1 Monday ... 6 Saturday
  uint16_t wTime;     // minutes after midnight
};

// A season as handed out to the outputs. Type 1 keeps instants in seconds
// since SEASON_EPOCH in lStart/lEnd (start counted in local standard time,
// end in local summer time); type 2 keeps the rule's time of day in minutes
// in their low 16 bits.
struct tstSeasonEntry {
  uint8_t byType;
  uint8_t byStartMonth;
  int8_t cStartWeek;
  uint8_t byStartWeekday;
  uint32_t lStart;
  int32_t lShift;       // daylight-saving shift, minutes
  uint8_t byEndMonth;
  int8_t cEndWeek;
  uint8_t byEndWeekday;
  uint8_t byReserved;
  uint32_t lEnd;
  int32_t lStdOffset;   // standard offset from UTC, minutes, east positive
  char szName[SEASON_ENTRY_NAME_LEN];
};
static_assert(offsetof(tstSeasonEntry, lStart) == 4, "tstSeasonEntry layout");
static_assert(offsetof(tstSeasonEntry, lEnd) == 16, "tstSeasonEntry layout");
static_assert(offsetof(tstSeasonEntry, szName) == 24, "tstSeasonEntry layout");

// One slot of the in-memory table: the entry and the full, terminated name.
struct tstSeasonTableEntry {
  tstSeasonEntry stEntry;
  char szName[SEASON_NAME_LEN + 1];
};

inline tstSeasonDate SeasonStartDate(const tstSeasonEntry& e) {
  return tstSeasonDate{e.byStartMonth, e.cStartWeek, e.byStartWeekday, static_cast<uint16_t>(e.lStart)};
}
inline tstSeasonDate SeasonEndDate(const tstSeasonEntry& e) {
  return tstSeasonDate{e.byEndMonth, e.cEndWeek, e.byEndWeekday, static_cast<uint16_t>(e.lEnd)};
}
// Stores the switching rules of a yearly season into the entry.
inline void SetSeasonDates(tstSeasonEntry& e, const tstSeasonDate& start, const tstSeasonDate& end) {
  e.byStartMonth = start.byMonth;
  e.cStartWeek = start.cWeek;
  e.byStartWeekday = start.byWeekday;
  e.lStart = start.wTime;
  e.byEndMonth = end.byMonth;
  e.cEndWeek = end.cWeek;
  e.byEndWeekday = end.byWeekday;
  e.lEnd = end.wTime;
}
