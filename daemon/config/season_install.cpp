// New season tables put into "/ram" (by the menu program's file transfer)
// are checked, put in place whole and loaded. A table that fails the checks
// of a complete table is refused and removed from "/ram": the file in place
// and the seasons in use stay as they were.
#include <cstdio>
#include <cstdint>
#include <vector>

#include "daemon/config/config_requests.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/versions.h"
#include "platform/io.h"
#include "src/filehand/replace_file.h"
#include "src/orb_util/season_check.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr const char* kMakerSeasonFile = "/etc/krsn.tbl";
constexpr const char* kUserSeasonFile = "/etc/usersn.tbl";

struct tstSeasonUpload {
  const char* szUploaded;
  const char* szInPlace;
  unsigned nCount;  // records of a complete table
  const char* szInstalled;
};

const tstSeasonUpload kMakerUpload = {"/ram/krsn.tbl", kMakerSeasonFile, SEASON_MAKER_COUNT,
                                      "P_Configure: New KARU season file"};
const tstSeasonUpload kUserUpload = {"/ram/usersn.tbl", kUserSeasonFile, SEASON_USER_COUNT,
                                     "P_Configure: New user season file"};

bool WriteBytes(FILE* stream, const void* context) {
  const auto* bytes = static_cast<const std::vector<uint8_t>*>(context);
  return std::fwrite(bytes->data(), 1, bytes->size(), stream) == bytes->size();
}

// Puts an uploaded table in place when it passes the checks; true when it
// did. The upload is gone afterwards in every case.
bool InstallUpload(const tstSeasonUpload& upload) {
  std::vector<uint8_t> bytes;
  if (!ReadSeasonFileBytes(upload.szUploaded, upload.nCount, &bytes)) return false;  // nothing uploaded
  const tstSeasonFileCheck check = CheckSeasonFile(bytes.data(), bytes.size(), upload.nCount);
  bool installed = false;
  if (check.eFault != SeasonFileFault::kNone) {
    char fault[32];
    PrintLogMsgF(LOG_TYPE_ERROR, "P_Configure: refused %s: %s", upload.szUploaded,
                 SeasonFileFaultText(check, fault, sizeof fault));
  } else if (!ReplaceFile(upload.szInPlace, WriteBytes, &bytes)) {
    PrintLogMsgF(LOG_TYPE_ERROR, "P_Configure: can't write %s", upload.szInPlace);
  } else {
    installed = true;
  }
  plat::Unlink(upload.szUploaded);
  if (installed) PrintLogMsg(LOG_TYPE_INFO, upload.szInstalled);
  return installed;
}

}  // namespace

void InstallNewSeasonTables() {
  if (InstallUpload(kMakerUpload)) RaiseConfigChanged(CFG_CHANGED_MAKER_SEASONS);
  const bool user_installed = InstallUpload(kUserUpload);
  const bool maker_installed = TakeConfigChanged(CFG_CHANGED_MAKER_SEASONS);
  if (!user_installed && !maker_installed) return;
  if (InitSeason(kMakerSeasonFile, kUserSeasonFile) == 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main (menu): Can't open Seasontable");
  }
  FillVersionsData();
  RaiseConfigChanged(CFG_CHANGED_TZSERVER);
}
