// Production data of the board: the 72-byte record kept in the FRAM and its
// one-line text form.
#pragma once

#include <cstdint>

// First four bytes of the hardware type code of this board.
constexpr uint8_t ORB_TYPE_CODE1[4] = {0x04, 0x01, 0x03, 0x02};

struct tstProdData {
  uint8_t abyHWCode[8];   // hardware type code
  uint8_t abyUnused[8];
  char szProdNbr[16];     // production number
  char szArtNbr[8];       // article number; its first 6 characters select the variant
  char szHWVersion[16];   // hardware version
  char szText5[16];       // fifth text field
};
static_assert(sizeof(tstProdData) == 72, "production data record is 72 bytes");

// The record the daemon runs with.
extern tstProdData stActProdData;

// The text form in a file; 0, or -1 after a message on stderr. The record
// goes to and from the board in daemon/hw (hw_fram.h, hw_prod_data.h).
int WriteProdDataToFile(const char* path, const tstProdData* data);
int GetProdDataFromFile(const char* path, tstProdData* data);
