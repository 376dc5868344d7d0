// The configuration image of the board's FPGA as the download device takes it:
//   12 bytes  magic "ORB7710FPGA\0"
//   10 bytes  version block (read back from registers 240-249)
//    4 bytes  payload length, little-endian
//    n bytes  payload
//    2 bytes  CRC-16 (CCITT polynomial 0x1021, initial value 0xFFFF) over
//             everything before it, little-endian
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/fpga.h"

namespace sim {

constexpr size_t kFpgaImageHeaderSize = 12 + kFpgaVersionSize + 4;
constexpr size_t kFpgaImageMinSize = kFpgaImageHeaderSize + 2;

// Version block of the image an initialised root carries: reads as
// "350375 1.02.0000", index 1.
extern const FpgaVersionBlock kDefaultFpgaVersion;

// An image of exactly total_size bytes (at least kFpgaImageMinSize; smaller
// sizes are raised to it).
std::vector<uint8_t> MakeFpgaImage(size_t total_size, const FpgaVersionBlock& version = kDefaultFpgaVersion);

enum class FpgaImageCheck { kValid, kIncomplete, kInvalid };
// Whether the bytes received so far form a complete image; on kValid the
// version block is stored in *version.
FpgaImageCheck CheckFpgaImage(const uint8_t* data, size_t n, FpgaVersionBlock* version);

// The version text as the programs show it: six digits from bytes 5..0, a
// blank, digit of byte 8, '.', digits of bytes 7 and 6, ".0000".
std::string FpgaVersionText(const FpgaVersionBlock& version);

}  // namespace sim
