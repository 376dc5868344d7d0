// The kernel partition of the board ("/dev/mtd2"): a U-Boot legacy image of
// the kernel at its start, erased flash (0xFF) after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace install {

constexpr size_t UIMAGE_HEADER_SIZE = 64;
constexpr uint32_t UIMAGE_MAGIC = 0x27051956;

struct KernelImageSpec {
  std::string name;              // image name, at most 31 characters
  uint32_t timestamp;            // creation time, Unix seconds
  std::vector<uint8_t> payload;  // the kernel
  size_t partition_size;         // bytes of the partition, at least header + payload
};

// CRC-32 (IEEE 802.3, reflected, as zlib and U-Boot compute it).
uint32_t Crc32(const uint8_t* data, size_t size);

// The partition: header (big-endian fields, both CRCs filled in; Linux on
// ARM, kernel, not compressed, loaded and entered at 0x8000), payload, then
// 0xFF up to the partition size.
std::vector<uint8_t> BuildKernelPartition(const KernelImageSpec& layout);

}  // namespace install
