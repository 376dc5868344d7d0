// ELF32 little-endian files for the ARM board.
#include "install/elf_writer.h"

#include <elf.h>

namespace install {
namespace {

// The sizes of the 32-bit headers; the fields are written one by one in
// little-endian order, whatever the host's order.
constexpr uint32_t kEhdrSize = sizeof(Elf32_Ehdr);
// Sizes come from the <elf.h> structs, but the bytes themselves are emitted field by field in
// little-endian order.
constexpr uint32_t kPhdrSize = sizeof(Elf32_Phdr);
constexpr uint32_t kShdrSize = sizeof(Elf32_Shdr);
constexpr uint32_t kSegmentAlign = 0x8000;

// Byte buffer with appenders and a patcher. PutU32 overwrites a field reserved earlier, which is
// how e_entry, e_shoff and the program header get values that are only known after the sections
// are laid out.
class Out {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint32_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  // For example, U32(0x12345678) emits 78 56 34 12; U16 keeps only the low 16 bits of its
  // argument.
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Append(const std::vector<uint8_t>& data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  // Pads with zero bytes; needs align of at least 1, as ElfSection requires.
  void AlignTo(uint32_t align) {
    while (bytes.size() % align != 0) U8(0);
  }
  uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
  // pos must point at four bytes that have already been written.
  void PutU32(uint32_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<uint8_t>(v >> (8 * i));
  }

  std::vector<uint8_t> bytes;
};

struct Placed {
  uint32_t name = 0;    // offset in .shstrtab
  uint32_t offset = 0;  // in the file
  uint32_t addr = 0;
};

// Writes the ten Elf32_Shdr fields in their struct order; link, info and entsize are always zero
// here.
void SectionHeader(Out& out, const Placed& placed, uint32_t type, uint32_t flags, uint32_t size,
                   uint32_t align) {
  out.U32(placed.name);
  out.U32(type);
  out.U32(flags);
  out.U32(placed.addr);
  out.U32(placed.offset);
  out.U32(size);
  out.U32(0);  // sh_link
  out.U32(0);  // sh_info
  out.U32(align);
  out.U32(0);  // sh_entsize
}

}  // namespace

std::vector<uint8_t> BuildElf32Arm(ElfType type, const std::vector<ElfSection>& sections) {
  const bool executable = type == ElfType::kExecutable;
  // The given sections plus the null section and .shstrtab. With one section, for example, there
  // are three headers and e_shstrndx is 2.
  const uint32_t shnum = static_cast<uint32_t>(sections.size()) + 2;

  Out out;
  // e_ident: magic, 32-bit class, little-endian, version 1, System V ABI.
  const uint8_t ident[] = {ELFMAG0,    ELFMAG1,     ELFMAG2,    ELFMAG3,
                           ELFCLASS32, ELFDATA2LSB, EV_CURRENT, ELFOSABI_SYSV};
  for (uint8_t b : ident) out.U8(b);
  while (out.Size() < EI_NIDENT) out.U8(0);
  out.U16(executable ? ET_EXEC : ET_REL);
  out.U16(EM_ARM);
  out.U32(EV_CURRENT);
  const uint32_t entry_pos = out.Size();
  out.U32(0);                           // e_entry, set below
  out.U32(executable ? kEhdrSize : 0);  // e_phoff
  const uint32_t shoff_pos = out.Size();
  out.U32(0);  // e_shoff, set below
  out.U32(EF_ARM_EABI_VER5);
  out.U16(kEhdrSize);
  out.U16(executable ? kPhdrSize : 0);
  out.U16(executable ? 1 : 0);
  out.U16(kShdrSize);
  out.U16(shnum);
  out.U16(shnum - 1);  // .shstrtab is the last section

  // The program header is reserved as zeros here and filled in at the end, once load_end and the
  // entry point are known.
  const uint32_t phdr_pos = out.Size();
  if (executable) {
    for (uint32_t i = 0; i < kPhdrSize; ++i) out.U8(0);
  }

  // Section data and names.
  std::vector<uint8_t> names(1, 0);
  // Appends the name with its terminating NUL and returns its offset. Because names starts with
  // one NUL, offset 0 is the empty name used by the null section.
  auto add_name = [&names](const std::string& name) {
    const uint32_t pos = static_cast<uint32_t>(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
    return pos;
  };
  std::vector<Placed> placed(sections.size());
  uint32_t load_end = 0;
  uint32_t entry = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const ElfSection& s = sections[i];
    out.AlignTo(s.align);
    placed[i].name = add_name(s.name);
    placed[i].offset = out.Size();
    out.Append(s.data);
    if (executable && (s.flags & SHF_ALLOC) != 0) {
      // The single segment maps file offset 0 to ELF_LOAD_ADDRESS, so address = 0x8000 + offset;
      // data at offset 0x54 gets 0x8054.
      placed[i].addr = ELF_LOAD_ADDRESS + placed[i].offset;
      // Ends up at the end of the last allocated section in the list; sections after it that are
      // not allocated fall outside the segment.
      load_end = out.Size();
      // The first allocated executable section gives the entry point; with none, and for
      // relocatable files, e_entry stays 0.
      if (entry == 0 && (s.flags & SHF_EXECINSTR) != 0) entry = placed[i].addr;
    }
  }
  Placed strtab;
  strtab.name = add_name(".shstrtab");
  strtab.offset = out.Size();
  out.Append(names);

  out.AlignTo(4);
  const uint32_t shoff = out.Size();
  for (uint32_t i = 0; i < kShdrSize; ++i) out.U8(0);  // the null section
  for (size_t i = 0; i < sections.size(); ++i) {
    const ElfSection& s = sections[i];
    SectionHeader(out, placed[i], s.type, s.flags, static_cast<uint32_t>(s.data.size()), s.align);
  }
  SectionHeader(out, strtab, SHT_STRTAB, 0, static_cast<uint32_t>(names.size()), 1);

  out.PutU32(shoff_pos, shoff);
  out.PutU32(entry_pos, entry);
  if (executable) {
    // p_offset 0, vaddr and paddr at the load address, and filesz = memsz = load_end, so the
    // segment covers the headers and all allocated data.
    const uint32_t fields[] = {PT_LOAD,  0,        ELF_LOAD_ADDRESS, ELF_LOAD_ADDRESS,
                               load_end, load_end, PF_R | PF_X,      kSegmentAlign};
    for (uint32_t i = 0; i < 8; ++i) out.PutU32(phdr_pos + 4 * i, fields[i]);
  }
  return out.bytes;
}

}  // namespace install
