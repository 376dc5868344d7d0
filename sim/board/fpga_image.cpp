/*
 * Builds and checks the image format laid out in the header and formats its version block as text.
 * CheckFpgaImage accepts a partial buffer, so the download device can call it after every record.
 */
#include "sim/board/fpga_image.h"

#include <cstring>

namespace sim {

namespace {

const char kMagic[12] = "ORB7710FPGA";  // with its terminating zero
// The version block is at byte 12 and the length at byte 22; the header ends at 26, and the
// smallest image, with its CRC, is 28 bytes.
constexpr size_t kVersionOffset = sizeof(kMagic);
constexpr size_t kLengthOffset = kVersionOffset + kFpgaVersionSize;

// MSB-first with no final XOR; the result is stored low byte first.
uint16_t Crc16Ccitt(const uint8_t* data, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

const FpgaVersionBlock kDefaultFpgaVersion = {5, 7, 3, 0, 5, 3, 2, 0, 1, 1};

std::vector<uint8_t> MakeFpgaImage(size_t total_size, const FpgaVersionBlock& version) {
  if (total_size < kFpgaImageMinSize) total_size = kFpgaImageMinSize;
  std::vector<uint8_t> image(total_size);
  std::memcpy(image.data(), kMagic, sizeof(kMagic));
  std::memcpy(image.data() + kVersionOffset, version.data(), kFpgaVersionSize);
  // For example, a total of 100 bytes stores a payload length of 72.
  uint32_t payload = static_cast<uint32_t>(total_size - kFpgaImageMinSize);
  for (int i = 0; i < 4; ++i) image[kLengthOffset + i] = static_cast<uint8_t>(payload >> (8 * i));
  // A payload that looks like a bit stream rather than zeros.
  uint32_t x = 0x12345678;
  for (size_t i = kFpgaImageHeaderSize; i < total_size - 2; ++i) {
    x = x * 1103515245u + 12345u;
    image[i] = static_cast<uint8_t>(x >> 24);
  }
  uint16_t crc = Crc16Ccitt(image.data(), total_size - 2);
  image[total_size - 2] = static_cast<uint8_t>(crc);
  image[total_size - 1] = static_cast<uint8_t>(crc >> 8);
  return image;
}

FpgaImageCheck CheckFpgaImage(const uint8_t* data, size_t n, FpgaVersionBlock* version) {
  // A buffer shorter than the magic is compared only as far as it reaches, so a short first record
  // is not refused.
  size_t magic_part = n < sizeof(kMagic) ? n : sizeof(kMagic);
  if (std::memcmp(data, kMagic, magic_part) != 0) return FpgaImageCheck::kInvalid;
  if (n < kFpgaImageHeaderSize) return FpgaImageCheck::kIncomplete;
  // Computed in 64 bits, so a length near 2^32 plus 28 cannot wrap.
  uint64_t total = static_cast<uint64_t>(ReadLe32(data + kLengthOffset)) + kFpgaImageMinSize;
  if (n < total) return FpgaImageCheck::kIncomplete;
  // Bytes beyond the declared length make the image invalid, not incomplete.
  if (n > total) return FpgaImageCheck::kInvalid;
  uint16_t crc = static_cast<uint16_t>(data[n - 2] | data[n - 1] << 8);
  if (crc != Crc16Ccitt(data, n - 2)) return FpgaImageCheck::kInvalid;
  if (version != nullptr) std::memcpy(version->data(), data + kVersionOffset, kFpgaVersionSize);
  return FpgaImageCheck::kValid;
}

std::string FpgaVersionText(const FpgaVersionBlock& version) {
  std::string text;
  // Each byte becomes '0' plus its value; the default block gives "350375", then "1" and ".02".
  for (int i = 5; i >= 0; --i) text += static_cast<char>('0' + version[i]);
  text += ' ';
  text += static_cast<char>('0' + version[8]);
  text += '.';
  text += static_cast<char>('0' + version[7]);
  text += static_cast<char>('0' + version[6]);
  text += ".0000";
  return text;
}

}  // namespace sim
