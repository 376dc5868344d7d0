// Collection of the version texts: every component is looked at in turn;
// whatever cannot be read shows "no info" (and "00" in the firmware version)
// and the collection carries on.
#include "daemon/core/versions.h"

#include <fcntl.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "daemon/core/fpga_version.h"
#include "daemon/core/krversion.h"
#include "daemon/core/language_table.h"
#include "daemon/core/versions_text.h"
#include "platform/io.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"
#include "src/proddata/prod_data.h"

namespace {

constexpr const char* kHWName = "ORB 7710.timeserver";
// Written directly only for the file system and SNMP master texts; record texts that cannot be
// read go to FormatKRVersionText with a null record instead.
constexpr const char* kNoInfo = "no info";

constexpr const char* kKernelFile = "/dev/mtd2";
constexpr const char* kRootfsVersionFile = "/boot/build.ver";
constexpr const char* kFPGAModuleFile = "/lib/modules/orb_fpga.ko";
constexpr const char* kTimeModuleFile = "/lib/modules/orb7710mod.ko";
constexpr const char* kSNMPSubAgentFile = "/orbapp/bin/karu-snmpd";
constexpr const char* kNTPDFile = "/orbapp/bin/ntpd";
constexpr const char* kBusyboxFile = "/bin/busybox";
constexpr const char* kSNMPVersionFile = "/ram/snmpd.ver";
constexpr const char* kVersionsLogFile = "/var/log/versions.log";

// The SNMP master agent carries no record; its software number is fixed.
constexpr const char* kSNMPMasterNbr = "350591";

// Bytes of the root file system's build file that are looked at, and where
// its build number stands.
constexpr size_t kBuildFileHead = 60;
// The build number is characters 6..11 of the build file head; e.g. a head starting "xxxxxx123456"
// gives "123456", which FormatFirmwareVersion places after the two kernel digits.
constexpr size_t kBuildPos = 6;
constexpr size_t kBuildLen = 6;

// Where the published production data fields start in the record.
constexpr size_t kProdNrPos = 16;
// Offsets into the raw bytes of stActProdData; CollectProdData and Publish both read the same four
// fields from here, so a layout change must hold for both.
constexpr size_t kHWCodePos = 0;
constexpr size_t kArtNrPos = 32;
constexpr size_t kHWVerPos = 40;

// The text of the first record of a component file and its version index
// (0 when there is none). perror(open_error) when the file cannot be opened.
int ComponentText(const char* path, const char* open_error, char* text) {
  // Only the first record (index 0) is read, and the index returned feeds a two-digit field of the
  // firmware version.
  FILE* file = plat::Fopen(path, "rb");
  if (file == nullptr) {
    std::perror(open_error);
    // A text is still formatted so the field is filled, and the returned 0 shows as "00" in the
    // firmware version.
    FormatKRVersionText(nullptr, text, VERSION_TEXT_SIZE);
    return 0;
  }
  tstKRVersion record;
  // The record is used only when found; otherwise a null record is formatted and the uninitialised
  // record is never read.
  const bool found = read_krversion(file, &record, 0);
  std::fclose(file);
  FormatKRVersionText(found ? &record : nullptr, text, VERSION_TEXT_SIZE);
  return found ? record.wVersionIdx : 0;
}

// The first bytes of the root file system's build file, terminated; false
// when it cannot be read.
bool ReadBuildFile(char (&head)[kBuildFileHead + 1]) {
  const int fd = plat::Open(kRootfsVersionFile, O_RDONLY);
  if (fd < 0) {
    std::perror("open ROOTFS_VER_FILE");
    return false;
  }
  size_t got = 0;
  // read may return fewer bytes than asked, so the loop runs until 60 bytes, end of file (0) or an
  // error (negative).
  while (got < kBuildFileHead) {
    const ssize_t n = plat::Read(fd, head + got, kBuildFileHead - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  plat::Close(fd);
  // head has kBuildFileHead + 1 bytes, so terminating at got (at most 60) stays in bounds.
  head[got] = '\0';
  // An empty file counts as unreadable, so Collect shows "no info" and szBuild stays null.
  return got > 0;
}

// The SNMP master agent's version: the first word of its version file.
void SNMPMasterText(char* text) {
  // Preset so every early return leaves "no info" in the text.
  std::strcpy(text, kNoInfo);
  FILE* file = plat::Fopen(kSNMPVersionFile, "r");
  if (file == nullptr) {
    std::perror("fopen SNMP_VERSION_FILE");
    return;
  }
  char buf[VERSION_TEXT_SIZE] = {};
  // One byte is kept free so the zero-filled buf stays terminated after the read.
  const size_t got = std::fread(buf, 1, sizeof(buf) - 1, file);
  std::fclose(file);
  if (got == 0) {
    std::perror("fread SNMP_VERSION_FILE");
    return;
  }
  size_t len = 0;
  // The first word ends at whitespace, a zero byte or the end of what was read; e.g. "5.4.2\n"
  // gives "5.4.2".
  while (len < got && buf[len] != '\0' && !std::isspace(static_cast<unsigned char>(buf[len])))
    ++len;
  buf[len] = '\0';
  // The software number is the fixed kSNMPMasterNbr, not taken from the file.
  FormatVersionNbrText(buf, kSNMPMasterNbr, std::strlen(kSNMPMasterNbr), text, VERSION_TEXT_SIZE);
}

void CollectProdData(tstVersionTexts& t) {
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&stActProdData);
  // Each copy stops one byte short of the field, and the memset in Collect supplies the
  // terminator; the hardware code is raw bytes with none.
  std::memcpy(t.szProdNbr, raw + kProdNrPos, PROD_NR_SIZE - 1);
  std::memcpy(t.abyHWCode, raw + kHWCodePos, HW_CODE_LEN);
  std::memcpy(t.szArtNbr, raw + kArtNrPos, ART_NR_SIZE - 1);
  std::memcpy(t.szHWVersion, raw + kHWVerPos, HW_VER_SIZE - 1);
}

void Collect(tstVersionTexts& t) {
  // Zeroing first terminates the production data strings and gives every text a defined value even
  // when a later step writes nothing.
  std::memset(&t, 0, sizeof(t));
  std::snprintf(t.szHWName, sizeof(t.szHWName), "%s", kHWName);
  CollectProdData(t);

  // parts starts all zero with a null szBuild, so a failing component keeps index 0 and a missing
  // build becomes "000000".
  tstFirmwareParts parts{};
  parts.nKernel = ComponentText(kKernelFile, "fopen Kernel", t.szKernel);

  char build_head[kBuildFileHead + 1];
  char build[kBuildLen + 1] = {};
  if (ReadBuildFile(build_head)) {
    FormatFileSystemText(build_head, t.szFileSystem, sizeof(t.szFileSystem));
    // A head of 6 characters or fewer leaves build empty; szBuild then points to an empty string,
    // not null, so no build digits appear.
    if (std::strlen(build_head) > kBuildPos) {
      std::snprintf(build, sizeof(build), "%.*s", static_cast<int>(kBuildLen),
                    build_head + kBuildPos);
    }
    // build lives in this function's frame, so the pointer stays valid until FormatFirmwareVersion
    // at the end.
    parts.szBuild = build;
  } else {
    std::strcpy(t.szFileSystem, kNoInfo);
  }

  char fpga[FPGA_VERSION_TEXT_SIZE] = {};
  // The FPGA text and index are used only once the flag says they were read; otherwise fpga stays
  // empty and nFPGA 0.
  if (bFPGAVersionRead.load(std::memory_order_acquire)) {
    // Bounded copy, so an overlong szVersionFPGA cannot overrun fpga.
    std::snprintf(fpga, sizeof(fpga), "%.*s", static_cast<int>(sizeof(fpga) - 1), szVersionFPGA);
    parts.nFPGA = byFPGAVersionIdx;
  }
  FormatFPGAVersionText(fpga, t.szFPGA, sizeof(t.szFPGA));

  parts.nFPGAModule = ComponentText(kFPGAModuleFile, "fopen ORB_FPGA_MOD_FILE", t.szFPGAModule);
  parts.nTimeModule = ComponentText(kTimeModuleFile, "fopen ORB_7710_MOD_FILE", t.szTimeModule);
  parts.nSNMPSubAgent =
      ComponentText(kSNMPSubAgentFile, "fopen SNMP_SUB_AGENT_FILE", t.szSNMPSubAgent);
  parts.nNTPD = ComponentText(kNTPDFile, "fopen NTPD_FILE", t.szNTPD);
  // The running program's record comes from pstKRVersion in memory rather than from a file.
  FormatKRVersionText(pstKRVersion, t.szORB7710, sizeof(t.szORB7710));
  parts.nORB7710 = pstKRVersion != nullptr ? pstKRVersion->wVersionIdx : 0;
  // Busybox's index is discarded: it is shown and logged but has no place in the firmware version.
  ComponentText(kBusyboxFile, "fopen Busybox", t.szBusybox);
  SNMPMasterText(t.szSNMPMaster);
  GetMenuString("VERSION", "Version", t.szLanguage, LANGUAGE_VERSION_LEN);
  FormatSeasonVersionText(SeasonHeaderVersion(GetSeasonHeaderKARU()),
                          SeasonHeaderVersion(GetSeasonHeaderUser()), t.szSeason,
                          sizeof(t.szSeason));
  // Last, because it needs every index gathered above.
  FormatFirmwareVersion(parts, t.szFirmware, sizeof(t.szFirmware));
}

void SetText(int32_t offset, const char* text, size_t size) {
  // Passes one less than the buffer size, the longest text the field holds without its terminator.
  poConfigData->SetConfigString(offset, text, static_cast<int32_t>(size - 1));
}

void Publish(const tstVersionTexts& t) {
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&stActProdData);
  SetText(OFS_PROD_HW_NAME, t.szHWName, sizeof(t.szHWName));
  // The production fields are published from stActProdData itself, with the same offsets and
  // lengths as the copies in t.
  poConfigData->SetConfigData(OFS_PROD_PROD_NR, raw + kProdNrPos, PROD_NR_SIZE - 1);
  poConfigData->SetConfigData(OFS_PROD_HW_CODE, raw + kHWCodePos, HW_CODE_LEN);
  poConfigData->SetConfigData(OFS_PROD_ART_NR, raw + kArtNrPos, ART_NR_SIZE - 1);
  poConfigData->SetConfigData(OFS_PROD_HW_VER, raw + kHWVerPos, HW_VER_SIZE - 1);
  SetText(OFS_VER_KERNEL, t.szKernel, sizeof(t.szKernel));
  SetText(OFS_VER_FILESYS, t.szFileSystem, sizeof(t.szFileSystem));
  SetText(OFS_VER_FPGA, t.szFPGA, sizeof(t.szFPGA));
  SetText(OFS_VER_ORB_FPGA, t.szFPGAModule, sizeof(t.szFPGAModule));
  SetText(OFS_VER_ORB_TIME, t.szTimeModule, sizeof(t.szTimeModule));
  SetText(OFS_VER_SNMPSUBAGENT, t.szSNMPSubAgent, sizeof(t.szSNMPSubAgent));
  SetText(OFS_VER_NTPD, t.szNTPD, sizeof(t.szNTPD));
  SetText(OFS_VER_ORB7710, t.szORB7710, sizeof(t.szORB7710));
  SetText(OFS_VER_BUSYBOX, t.szBusybox, sizeof(t.szBusybox));
  SetText(OFS_VER_SNMPMASTER, t.szSNMPMaster, sizeof(t.szSNMPMaster));
  SetText(OFS_VER_LANGUAGE, t.szLanguage, sizeof(t.szLanguage));
  SetText(OFS_VER_SEASON, t.szSeason, sizeof(t.szSeason));
  SetText(OFS_PROD_FIRMW_VER, t.szFirmware, sizeof(t.szFirmware));
}

void WriteLog(const tstVersionTexts& t) {
  // Mode "w" rewrites the log, so it holds only the latest collection.
  FILE* file = plat::Fopen(kVersionsLogFile, "w");
  if (file == nullptr) {
    std::perror("FillVersionsData fopen");
    return;
  }
  const bool written = WriteVersionsLog(file, t);
  // fclose runs even after a failed write, and either failure gives the same message.
  if (std::fclose(file) != 0 || !written) std::perror("FillVersionsData write");
}

}  // namespace

void FillVersionsData() {
  tstVersionTexts texts;
  Collect(texts);
  // Without the shared data area the texts are still logged.
  if (poConfigData != nullptr) Publish(texts);
  WriteLog(texts);
}
