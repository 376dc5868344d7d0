// The texts FillVersionsData publishes and logs, built from values already
// read (no file access here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Text sizes with their terminating zero.
constexpr size_t VERSION_TEXT_SIZE = 60 + 1;
constexpr size_t FIRMWARE_VERSION_SIZE = 40 + 1;
constexpr size_t PROD_NR_SIZE = 20 + 1;
constexpr size_t ART_NR_SIZE = 8 + 1;
constexpr size_t HW_VER_SIZE = 20 + 1;
constexpr size_t HW_CODE_LEN = 8;
// Characters of the language file's version entry that are shown.
constexpr size_t LANGUAGE_VERSION_LEN = 27;

// Everything one collection gathers, in the order it is published.
struct tstVersionTexts {
  char szHWName[VERSION_TEXT_SIZE];
  char szProdNbr[PROD_NR_SIZE];
  uint8_t abyHWCode[HW_CODE_LEN];
  char szArtNbr[ART_NR_SIZE];
  char szHWVersion[HW_VER_SIZE];
  char szKernel[VERSION_TEXT_SIZE];
  char szFileSystem[VERSION_TEXT_SIZE];
  char szFPGA[VERSION_TEXT_SIZE];
  char szFPGAModule[VERSION_TEXT_SIZE];
  char szTimeModule[VERSION_TEXT_SIZE];
  char szSNMPSubAgent[VERSION_TEXT_SIZE];
  char szNTPD[VERSION_TEXT_SIZE];
  char szORB7710[VERSION_TEXT_SIZE];
  char szBusybox[VERSION_TEXT_SIZE];
  char szSNMPMaster[VERSION_TEXT_SIZE];
  char szLanguage[VERSION_TEXT_SIZE];
  char szSeason[VERSION_TEXT_SIZE];
  char szFirmware[FIRMWARE_VERSION_SIZE];
};

// Version indices that make up the firmware version; 0 stands for a
// component whose record was not found. szBuild is the 6-character build
// number of the root file system, null when its file could not be read.
struct tstFirmwareParts {
  int nKernel;
  const char* szBuild;
  int nFPGA;
  int nFPGAModule;
  int nTimeModule;
  int nSNMPSubAgent;
  int nNTPD;
  int nORB7710;
};

// "V<version> SWNbr <number>" in the widths of the record texts (12 and 9),
// the number cut to nbr_len characters.
void FormatVersionNbrText(const char* version, const char* nbr, size_t nbr_len, char* text,
                          size_t size);
// The FPGA's version text ("350375 1.02.0000"): the version from its 8th
// character, the software number its first 6 characters.
void FormatFPGAVersionText(const char* fpga, char* text, size_t size);
// The root file system's text: the first 20 characters of its build file.
void FormatFileSystemText(const char* build, char* text, size_t size);
void FormatSeasonVersionText(int karu, int user, char* text, size_t size);
// "KKBBBBBB.FFMMTT.SSNNOO": two digits per index, the build number and dots.
void FormatFirmwareVersion(const tstFirmwareParts& parts, char* text, size_t size);

// The lines of "/var/log/versions.log". False when a write failed.
bool WriteVersionsLog(FILE* stream, const tstVersionTexts& texts);
