// Formatting of the version texts and of the versions log.
#include "daemon/core/versions_text.h"

#include <cstring>

namespace {

// Widths of the version and software number columns of every version text.
constexpr int kVersionWidth = 12;
// The version is padded or cut to 12 characters and the number padded to 9, so every text keeps
// the same columns.
constexpr int kNbrWidth = 9;
// The FPGA's text: software number in characters 1..6, version from the 8th.
constexpr size_t kFPGANbrLen = 6;
// A text shorter than 7 characters has no version part, and an empty version is shown.
constexpr size_t kFPGAVersionPos = 7;
constexpr size_t kBuildLen = 6;

}  // namespace

void FormatVersionNbrText(const char* version, const char* nbr, size_t nbr_len, char* text,
                          size_t size) {
  std::snprintf(text, size, "V%-*.*s SWNbr %-*.*s", kVersionWidth, kVersionWidth, version,
                kNbrWidth, static_cast<int>(nbr_len), nbr);
}

void FormatFPGAVersionText(const char* fpga, char* text, size_t size) {
  // strnlen checks only that the first 7 characters exist, so reading from position 7 stays inside
  // the string.
  const char* version =
      strnlen(fpga, kFPGAVersionPos) == kFPGAVersionPos ? fpga + kFPGAVersionPos : "";
  FormatVersionNbrText(version, fpga, kFPGANbrLen, text, size);
}

void FormatFileSystemText(const char* build, char* text, size_t size) {
  // %.20s cuts the build file head to 20 characters; two blanks follow.
  std::snprintf(text, size, "%.20s  ", build);
}

void FormatSeasonVersionText(int karu, int user, char* text, size_t size) {
  // %04i zero-pads each header version to four digits; e.g. 7 and 12 give "V0007" and "V0012".
  std::snprintf(text, size, "KARU V%04i   user V%04i  ", karu, user);
}

void FormatFirmwareVersion(const tstFirmwareParts& parts, char* text, size_t size) {
  // A null build becomes six zeros so the layout stays fixed when the build file could not be
  // read.
  const char* build = parts.szBuild != nullptr ? parts.szBuild : "000000";
  // E.g. kernel 3, build "123456", FPGA 1, modules 2 and 4, sub-agent 5, ntpd 6, program 7 give
  // "03123456.010204.050607"; an index above 99 prints more digits and shifts the fields.
  std::snprintf(text, size, "%02i%.*s.%02i%02i%02i.%02i%02i%02i", parts.nKernel,
                static_cast<int>(kBuildLen), build, parts.nFPGA, parts.nFPGAModule,
                parts.nTimeModule, parts.nSNMPSubAgent, parts.nNTPD, parts.nORB7710);
}

bool WriteVersionsLog(FILE* stream, const tstVersionTexts& t) {
  const uint8_t* code = t.abyHWCode;
  int failed = 0;
  // Each failed fprintf is counted and writing goes on, so one bad line does not stop the rest.
  auto line = [&](const char* format, const char* value) {
    if (std::fprintf(stream, format, value) < 0) ++failed;
  };
  line("HW name:     %s\n", t.szHWName);
  line("Prod nbr:    %s\n", t.szProdNbr);
  // The eight raw hardware code bytes are printed as dotted decimals.
  if (std::fprintf(stream, "HW code:     %i.%i.%i.%i.%i.%i.%i.%i\n", code[0], code[1], code[2],
                   code[3], code[4], code[5], code[6], code[7]) < 0) {
    ++failed;
  }
  line("Art. nbr:    %s\n", t.szArtNbr);
  line("HW. nbr:     %s\n", t.szHWVersion);
  line("Kernel:      %s\n", t.szKernel);
  line("File system: %s\n", t.szFileSystem);
  line("busybox:     %s\n", t.szBusybox);
  line("FPGA:        %s\n", t.szFPGA);
  line("FPGA module: %s\n", t.szFPGAModule);
  line("Time module: %s\n", t.szTimeModule);
  line("snmpd:       %s\n", t.szSNMPMaster);
  line("karu-snmpd:  %s\n", t.szSNMPSubAgent);
  line("ntpd:        %s\n", t.szNTPD);
  line("orb7710:     %s\n", t.szORB7710);
  line("language:    %s\n", t.szLanguage);
  line("season:      %s\n", t.szSeason);
  line("firmware:    %s\n", t.szFirmware);
  return failed == 0;
}
