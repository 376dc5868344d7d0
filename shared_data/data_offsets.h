// The named slots of the Shared data area: one constant per OFS_ name and the
// table of all names in the order of the offset file. Both come from the one
// list in data_layout.inc.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the block in bytes.
constexpr int32_t SHM_DATA_SIZE = 7876;

// How a slot is accessed by the daemon and the menu program.
enum class OfsAccess : uint8_t {
  Reserved,  // nobody reads or writes it
  None,      // reserved under its name, reachable only through SNMP
  U8,        // 8-bit value in the first byte of the slot
  U16,       // 16-bit value in the first two bytes
  U32,       // 32-bit value
  Float,     // IEEE 754 single precision
  U8or16,    // read as 8-bit or as 16-bit value
  U16or32,   // read as 16-bit or as 32-bit value
  Bytes,     // byte string or NUL-terminated text of at most the access bytes
  Text,      // NUL-terminated text of at most the access bytes
};

#define ORB_OFS(name, offset, slot, access, width) constexpr int32_t name = offset;
#include "shared_data/data_layout.inc"
#undef ORB_OFS

struct tstDataOffset {
  const char* szName;   // "OFS_..."
  int32_t lOffset;      // byte offset in the block
  int32_t lLength;      // slot bytes
  OfsAccess eAccess;
  int32_t lAccessBytes; // width of the access, 0 for Reserved and None
};

inline constexpr tstDataOffset astDataOffsets[] = {
#define ORB_OFS(name, offset, slot, access, width) {#name, offset, slot, OfsAccess::access, width},
#include "shared_data/data_layout.inc"
#undef ORB_OFS
};

constexpr size_t DATA_OFFSET_COUNT = sizeof(astDataOffsets) / sizeof(astDataOffsets[0]);
