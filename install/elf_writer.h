// Writer of small ELF files for the ARM board: 32-bit, little-endian, EABI
// version 5, as the board's toolchain makes them. Enough of the format for
// the tools that read section headers (objdump, readelf, the version reader
// of the daemon).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace install {

struct ElfSection {
  std::string name;
  uint32_t type;   // SHT_ of <elf.h>
  uint32_t flags;  // SHF_ of <elf.h>
  uint32_t align;  // power of two, at least 1
  std::vector<uint8_t> data;
};

enum class ElfType : uint16_t {
  kRelocatable,  // a kernel module
  kExecutable,   // a program
};

// Address at which an executable's segment is loaded.
constexpr uint32_t ELF_LOAD_ADDRESS = 0x8000;

// The file: ELF header, for an executable one program header, the sections'
// data, the section name table ".shstrtab" and the section header table
// (null section, the given sections, ".shstrtab"). An executable gets one
// loadable segment from the start of the file to the end of the last
// allocated section, its allocated sections the addresses of that segment,
// and its entry point at the first executable section.
std::vector<uint8_t> BuildElf32Arm(ElfType type, const std::vector<ElfSection>& sections);

}  // namespace install
