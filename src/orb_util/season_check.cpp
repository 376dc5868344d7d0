// Checks of season table contents, made on the decoded entries so that they
// see the fields exactly as the offset queries will.
#include "src/orb_util/season_check.h"

#include <cstdio>

#include "src/orb_util/season_format.h"

namespace {

// Offsets and shifts are in minutes; one day is 1440.
constexpr int32_t MAX_OFFSET_MINUTES = 24 * 60;

// Both limits are inclusive: -1440 and 1440 pass, 1441 fails.
bool OffsetInRange(int32_t minutes) { return minutes >= -MAX_OFFSET_MINUTES && minutes <= MAX_OFFSET_MINUTES; }

bool RuleInRange(const tstSeasonDate& date) {
  // Week 0 is refused, so a rule counts weeks from the start (1..5) or from the end (-1..-5) of
  // the month.
  return date.byMonth >= 1 && date.byMonth <= 12 && date.byWeekday <= 7 && date.cWeek != 0 && date.cWeek >= -5 &&
         date.cWeek <= 5;
}

}  // namespace

size_t SeasonFileSize(unsigned count) { return SEASON_HEADER_SIZE + static_cast<size_t>(count) * SEASON_RECORD_SIZE; }

bool SeasonRecordIsSound(const uint8_t* record) {
  tstSeasonTableEntry entry;
  // The check runs on the decoded entry, whose unused fields are zero, so it sees the same values
  // as the offset queries.
  DecodeSeasonRecord(record, &entry);
  const tstSeasonEntry& e = entry.stEntry;
  switch (e.byType) {
    case SEASON_TYPE_EMPTY:
      return true;
    case SEASON_TYPE_NO_DST:
      return OffsetInRange(e.lStdOffset);
    case SEASON_TYPE_FIXED_DATES:
      return OffsetInRange(e.lStdOffset) && OffsetInRange(e.lShift);
    case SEASON_TYPE_YEARLY:
      return OffsetInRange(e.lStdOffset) && OffsetInRange(e.lShift) && RuleInRange(SeasonStartDate(e)) &&
             RuleInRange(SeasonEndDate(e));
    default:
      // Any unknown type code makes the record unsound.
      return false;
  }
}

tstSeasonFileCheck CheckSeasonFile(const uint8_t* data, size_t size, unsigned count) {
  const size_t expected = SeasonFileSize(count);
  // The size is checked before any record is read, so the loop below stays inside data; a 2-record
  // file must hold the header plus 124 bytes.
  if (size < expected) return {SeasonFileFault::kShort, 0};
  if (size > expected) return {SeasonFileFault::kLong, 0};
  for (unsigned i = 0; i < count; ++i) {
    if (!SeasonRecordIsSound(data + SEASON_HEADER_SIZE + static_cast<size_t>(i) * SEASON_RECORD_SIZE)) {
      // nRecord counts from 0, so "record 0 bad" names the first record.
      return {SeasonFileFault::kBadRecord, i};
    }
  }
  return {SeasonFileFault::kNone, 0};
}

const char* SeasonFileFaultText(const tstSeasonFileCheck& check, char* text, size_t size) {
  // With no room, not even a terminator is written and text stays as it was.
  if (size == 0) return text;
  switch (check.eFault) {
    case SeasonFileFault::kNone:
      text[0] = '\0';
      break;
    case SeasonFileFault::kShort:
      std::snprintf(text, size, "too short");
      break;
    case SeasonFileFault::kLong:
      std::snprintf(text, size, "too long");
      break;
    case SeasonFileFault::kBadRecord:
      std::snprintf(text, size, "record %u bad", check.nRecord);
      break;
  }
  return text;
}
