// Fuzz target of the user season table ("/etc/usersn.tbl", uploaded by the
// operator): arbitrary bytes checked as an upload is checked, loaded beside
// the maker's table of a fresh device as the daemon loads a table in place
// (unsound records included), and every user season used as the outputs and
// the receiver's season record use it.
#include <sys/time.h>

#include <cstdint>

#include "daemon/time/time_dcf_input.h"
#include "fuzz/fuzz_root.h"
#include "src/orb_util/season_check.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_offset.h"
#include "src/orb_util/season_table.h"

namespace {

constexpr const char* kMakerFile = "/etc/krsn.tbl";
constexpr const char* kUserFile = "/etc/usersn.tbl";

// Instants around the ends of the tables' range and of 32-bit time, and a
// date in summer and in winter.
constexpr time_t kInstants[] = {0, 725846400, 1782864000, 1798761600, 2147483647, 4294967295};

void UseSeason(unsigned season) {
  for (time_t instant : kInstants) {
    timeval utc{};
    utc.tv_sec = instant;
    int32_t offset = 0;
    (void)GetSeasonOffset(season, utc, offset);
    (void)GetSeasonOffsetWinterOnly(season, utc, offset);
  }
  tstSeasonEntry entry{};
  if (GetSeasonEntry(season, &entry) == 0) {
    for (const tstSeasonDate& rule : {SeasonStartDate(entry), SeasonEndDate(entry)}) {
      tm local{};
      local.tm_year = 126;
      (void)ConvertDateTime(local, rule);
    }
  }
  char name[SEASON_NAME_LEN + 1];
  (void)GetSeasonName(season, name, sizeof name);
  WriteReceiverSeason(static_cast<uint8_t>(season));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tstSeasonFileCheck check = CheckSeasonFile(data, size, SEASON_USER_COUNT);
  char fault[32];
  (void)SeasonFileFaultText(check, fault, sizeof fault);

  fuzz::WriteDeviceFile(kUserFile, data, size);
  (void)LoadSeasonTables(kMakerFile, kUserFile);
  (void)SeasonHeaderVersion(GetSeasonHeaderUser());
  for (unsigned season = SEASON_FIRST_USER; season < SEASON_COUNT; ++season) UseSeason(season);
  fuzz::TrimDeviceLogs();
  return 0;
}
