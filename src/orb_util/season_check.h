// Soundness of a season table file's contents: the checks a table must pass
// before the device installs it, and that the loader reports when a table in
// place fails them.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SeasonFileFault : uint8_t {
  kNone,       // header and exactly the expected records, every record sound
  kShort,      // fewer bytes than a complete file
  kLong,       // more bytes than a complete file
  kBadRecord,  // a record that is not sound (SeasonRecordIsSound)
};

struct tstSeasonFileCheck {
  SeasonFileFault eFault;
  unsigned nRecord;  // number of the first bad record in the file (kBadRecord)
};

// Bytes of a complete file of `count` records.
size_t SeasonFileSize(unsigned count);

// A record is sound when its type is one of the four known (empty, fixed
// instants, yearly rule, fixed offset) and, for the types that use them, the
// standard offset and the daylight-saving shift lie within a day and the
// rules name a month 1..12, a week -5..-1 or 1..5 and a weekday 0..7.
bool SeasonRecordIsSound(const uint8_t* record);

// Checks `size` bytes of a file that is to hold `count` records.
tstSeasonFileCheck CheckSeasonFile(const uint8_t* data, size_t size, unsigned count);

// Text for a log line: "too short", "too long", "record 12 bad" ("" for kNone).
// Returns `text`.
const char* SeasonFileFaultText(const tstSeasonFileCheck& check, char* text, size_t size);
