// Building the season tables: one checked entry per zone of the list.
#include "tools/seasongen/season_generator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "src/orb_util/season_format.h"
#include "tools/seasongen/season_convert.h"
#include "tools/seasongen/tz_reference.h"
#include "tools/seasongen/tzif_reader.h"
#include "tools/seasongen/zone_list.h"

namespace seasongen {
namespace {

constexpr size_t HEADER_LABEL_LEN = 24;  // free text before the version

// The version line at the top of the database's source file "tzdata.zi".
bool ReadTzdataVersion(const std::string& zoneinfo_dir, std::string* version) {
  // Only the first line is read; it must start with "# version ", and the version word is cut to
  // 63 characters.
  FILE* f = std::fopen((zoneinfo_dir + "/tzdata.zi").c_str(), "r");
  if (f == nullptr) return false;
  char line[128] = {};
  char text[64] = {};
  bool ok = std::fgets(line, sizeof(line), f) != nullptr && std::sscanf(line, "# version %63s", text) == 1;
  std::fclose(f);
  if (ok) *version = text;
  return ok;
}

// The label is cut at HEADER_LABEL_LEN bytes, with no terminator when it fills them. The other
// bytes stay zero except those SetSeasonHeaderVersion writes.
std::vector<uint8_t> Header(const std::string& label, uint16_t version) {
  std::vector<uint8_t> header(SEASON_HEADER_SIZE, 0);
  std::memcpy(header.data(), label.data(), std::min(label.size(), HEADER_LABEL_LEN));
  SetSeasonHeaderVersion(header.data(), version);
  return header;
}

void AppendRecord(std::vector<uint8_t>* file, const tstSeasonTableEntry& entry) {
  uint8_t record[SEASON_RECORD_SIZE];
  EncodeSeasonRecord(entry, record);
  file->insert(file->end(), record, record + SEASON_RECORD_SIZE);
}

}  // namespace

// Reads the zone file, parses its footer rule, builds the reference zone and converts the rule,
// stopping at the first failure. A conversion failure gets the quoted rule appended to its reason.
// *entry is only written after the round trip, and it stays filled even when verification fails.
bool MakeSeason(const std::string& zone_file, const std::string& name, const VerifyRange& range,
                tstSeasonTableEntry* entry, std::string* reason) {
  TzifData data;
  if (!ReadTzifFile(zone_file, &data, reason)) return false;
  if (data.footer.empty()) {
    *reason = "zone file without a current rule";
    return false;
  }
  PosixTz rule;
  TzReference zone;
  if (!ParsePosixTz(data.footer, &rule, reason) || !zone.Init(data, reason)) return false;

  tstSeasonTableEntry converted;
  if (!ConvertPosixTz(rule, name, &converted, reason)) {
    *reason += " (\"" + data.footer + "\")";
    return false;
  }
  // Check what the device will read back from the file.
  uint8_t record[SEASON_RECORD_SIZE];
  EncodeSeasonRecord(converted, record);
  DecodeSeasonRecord(record, entry);
  if (!VerifySeasonEntry(entry->stEntry, zone, range, reason)) {
    *reason = "rule \"" + data.footer + "\" disagrees with the zone: " + *reason;
    return false;
  }
  return true;
}

// For "2025b" the two year digits give 25 and 'b' gives 2, so 25*100+2 = 2502. The first two
// characters are not checked, so "1925b" gives the same.
uint16_t TableVersionOf(const std::string& v) {
  if (v.size() != 5 || !std::isdigit(static_cast<unsigned char>(v[2])) ||
      !std::isdigit(static_cast<unsigned char>(v[3])) || v[4] < 'a' || v[4] > 'z') {
    return 0;
  }
  return static_cast<uint16_t>(((v[2] - '0') * 10 + (v[3] - '0')) * 100 + (v[4] - 'a' + 1));
}

bool BuildSeasonTables(const std::string& zoneinfo_dir, const VerifyRange& range, SeasonTables* out,
                       std::string* error) {
  *out = SeasonTables();
  // Only an unreadable version fails the build; zones that cannot be made are listed in refused
  // instead.
  if (!ReadTzdataVersion(zoneinfo_dir, &out->tzdata_version)) {
    *error = "cannot read the database version in " + zoneinfo_dir + "/tzdata.zi";
    return false;
  }
  out->version = TableVersionOf(out->tzdata_version);

  // Each listed zone fills one record in list order, a refused one with a zeroed entry, so every
  // slot keeps its place in MakerZones.
  out->maker = Header("tzdata " + out->tzdata_version, out->version);
  const ZoneSpec* zones = MakerZones();
  for (size_t i = 0; i < MakerZoneCount(); ++i) {
    tstSeasonTableEntry entry;
    std::string reason;
    if (!MakeSeason(zoneinfo_dir + "/" + zones[i].zone, SeasonName(zones[i]), range, &entry, &reason)) {
      out->refused.push_back(std::string(zones[i].zone) + ": " + reason);
      std::memset(&entry, 0, sizeof(entry));  // the slot stays empty
    }
    AppendRecord(&out->maker, entry);
  }

  // The user table is SEASON_USER_COUNT zeroed records under a header with table version 0.
  out->user = Header("user seasons", 0);
  tstSeasonTableEntry empty;
  std::memset(&empty, 0, sizeof(empty));
  for (unsigned i = 0; i < SEASON_USER_COUNT; ++i) AppendRecord(&out->user, empty);
  return true;
}

}  // namespace seasongen
