// The zones of the maker's season table, in season number order.
#pragma once

#include <cstddef>

namespace seasongen {

struct ZoneSpec {
  const char* zone;  // zone of the time-zone database
  const char* name = nullptr;  // season name when not the zone's own name
};

// The season name of a zone, at most 30 characters.
const char* SeasonName(const ZoneSpec& entry);

// SEASON_MAKER_COUNT zones; the season number is the position.
const ZoneSpec* MakerZones();
size_t MakerZoneCount();

}  // namespace seasongen
