// Layout of the season table files "/etc/krsn.tbl" and "/etc/usersn.tbl":
// a 42-byte header, then 62-byte records, integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/orb_util/season_types.h"

constexpr size_t SEASON_HEADER_SIZE = 42;
constexpr size_t SEASON_RECORD_SIZE = 62;
// The only header field the device reads: the table version (16 bits).
constexpr size_t SEASON_HEADER_VERSION_POS = 24;

// Sizes of the two complete files.
constexpr size_t SEASON_MAKER_FILE_SIZE = SEASON_HEADER_SIZE + SEASON_MAKER_COUNT * SEASON_RECORD_SIZE;
constexpr size_t SEASON_USER_FILE_SIZE = SEASON_HEADER_SIZE + SEASON_USER_COUNT * SEASON_RECORD_SIZE;

uint16_t SeasonHeaderVersion(const uint8_t* header);
void SetSeasonHeaderVersion(uint8_t* header, uint16_t version);

// Converts a file record into a table entry: type and name always, the other
// fields as the type uses them (type 1 instants, type 2 rules, type 5 the
// standard offset only). The entry is cleared first.
void DecodeSeasonRecord(const uint8_t* record, tstSeasonTableEntry* entry);

// The inverse for table writers: the record of an entry, fields the type does
// not use left zero.
void EncodeSeasonRecord(const tstSeasonTableEntry& entry, uint8_t* record);
