// U-Boot legacy kernel image in the kernel partition.
#include "install/kernel_image.h"

#include <algorithm>

namespace install {
namespace {

constexpr uint32_t kLoadAddress = 0x8000;
constexpr uint8_t kOsLinux = 5;
constexpr uint8_t kArchArm = 2;
constexpr uint8_t kTypeKernel = 2;
constexpr uint8_t kCompNone = 0;
constexpr size_t kNamePos = 32;
constexpr size_t kNameSize = 32;
constexpr size_t kHeaderCrcPos = 4;
constexpr uint8_t kErased = 0xFF;

// uImage header fields are big-endian; 0x27051956, for example, is stored as 27 05 19 56.
void PutBE32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

// Bitwise reflected CRC-32. 0u - (crc & 1) is all ones only when the low bit is set, so the
// polynomial is XORed in only then; the register starts inverted and is inverted at the end.
// "123456789" gives 0xCBF43926.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

std::vector<uint8_t> BuildKernelPartition(const KernelImageSpec& layout) {
  const size_t image_size = UIMAGE_HEADER_SIZE + layout.payload.size();
  // When partition_size is smaller than header plus payload, the vector grows to the image size
  // instead of cutting it. The 0xFF fill is then zeroed over the header, so unset fields and the
  // header CRC field start at zero.
  std::vector<uint8_t> partition(std::max(image_size, layout.partition_size), kErased);
  std::fill_n(partition.begin(), UIMAGE_HEADER_SIZE, 0);
  std::copy(layout.payload.begin(), layout.payload.end(), partition.begin() + UIMAGE_HEADER_SIZE);

  PutBE32(partition, 0, UIMAGE_MAGIC);
  PutBE32(partition, 8, layout.timestamp);
  PutBE32(partition, 12, static_cast<uint32_t>(layout.payload.size()));
  PutBE32(partition, 16, kLoadAddress);
  PutBE32(partition, 20, kLoadAddress);
  PutBE32(partition, 24, Crc32(layout.payload.data(), layout.payload.size()));
  partition[28] = kOsLinux;
  partition[29] = kArchArm;
  partition[30] = kTypeKernel;
  partition[31] = kCompNone;
  // Capped at 31 bytes so the 32-byte name field always keeps a zero byte from the header fill.
  const size_t name_len = std::min(layout.name.size(), kNameSize - 1);
  for (size_t i = 0; i < name_len; ++i)
    partition[kNamePos + i] = static_cast<uint8_t>(layout.name[i]);
  // The header's CRC is taken with its own field zero.
  PutBE32(partition, kHeaderCrcPos, Crc32(partition.data(), UIMAGE_HEADER_SIZE));
  return partition;
}

}  // namespace install
