// The 256-byte version record that every program file carries in its
// ".krversion" section (and raw images anywhere in their bytes).
#pragma once

#include <cstdint>

constexpr const char kKRVersionMagic[16] = "KarutimeVersion";
constexpr unsigned kKRVersionSize = 256;

struct tstKRVersion {
  char szMagic[16];        // "KarutimeVersion" and its zero
  uint16_t wVersionIdx;    // version index
  uint8_t abyUnused[6];
  char szVersion[12];      // "1.04.0000"
  char szDate[12];         // "13.02.2019"
  char szSWNbr[10];        // software number
  char szName[24];         // program name
  uint8_t abyHWCode[8];    // hardware type code
  char szDescription[64];
  char szBuildDate[12];    // "Feb 13 2019"
  char szBuildTime[12];    // "08:32:16"
  uint8_t abyZero[78];
};
static_assert(sizeof(tstKRVersion) == kKRVersionSize, "version record is 256 bytes");
