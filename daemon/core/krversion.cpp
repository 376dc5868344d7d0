// Reading the version record of a program file, kernel module or raw image.
//
// Program files and modules carry their records in the ELF section
// ".krversion" (one or more 256-byte records). The ELF headers are read field
// by field in the byte order the file declares, so a file of any class and
// byte order reads the same on every host. Both ELF classes are accepted: the
// device's programs are 32-bit, programs built on a 64-bit host are 64-bit.
//
// An "ar" archive is searched member by member; the first ELF member that has
// a ".krversion" section decides the result, members that are not ELF (the
// symbol and name tables) are passed over.
//
// A file that is neither (a raw kernel image) is scanned for the record's
// magic, and the 256 bytes that start there are taken.
#include "daemon/core/krversion.h"

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

const tstKRVersion* pstKRVersion = &stOwnKRVersion;

namespace {

constexpr char kArMagic[8] = {'!', '<', 'a', 'r', 'c', 'h', '>', '\n'};
constexpr size_t kArHeaderSize = 60;
// ".krversion" with its terminating zero.
constexpr char kSectionName[] = ".krversion";
constexpr size_t kSectionNameSize = sizeof(kSectionName);
constexpr uint32_t kShtNobits = 8;
constexpr uint16_t kShnXindex = 0xffff;

constexpr size_t kScanBlock = 64 * 1024;
constexpr size_t kScanOverlap = 256;

constexpr uint64_t kWholeFile = std::numeric_limits<uint64_t>::max();

enum class Result {
  kNotParsed,  // not an ELF object (or a broken one)
  kNoSection,  // ELF object without section headers or without ".krversion"
  kRejected,   // ".krversion" present, but the record cannot be taken
  kFound,
};

bool ReadAt(FILE* stream, uint64_t offset, void* buf, size_t n) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(buf, 1, n, stream) == n;
}

// A stretch of the file: the whole file or one archive member.
class Region {
 public:
  Region(FILE* stream, uint64_t base, uint64_t size) : stream_(stream), base_(base), size_(size) {}

  bool Read(uint64_t offset, void* buf, size_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    if (offset > kWholeFile - base_) return false;
    return ReadAt(stream_, base_ + offset, buf, n);
  }

 private:
  FILE* stream_;
  uint64_t base_;
  uint64_t size_;
};

// An unsigned field of n bytes in the given byte order.
uint64_t Field(const uint8_t* p, size_t n, bool big_endian) {
  uint64_t value = 0;
  for (size_t i = 0; i < n; ++i) value = (value << 8) | p[big_endian ? i : n - 1 - i];
  return value;
}

// Where the fields this reader needs stand in the headers of one ELF class.
struct ElfLayout {
  size_t header_size;
  size_t addr_len;  // length of offsets and sizes
  size_t shoff_pos;
  size_t shentsize_pos;
  size_t shnum_pos;
  size_t shstrndx_pos;
  size_t shdr_size;
  size_t sh_offset_pos;
  size_t sh_size_pos;
  size_t sh_link_pos;
};
constexpr ElfLayout kElf32 = {52, 4, 32, 46, 48, 50, 40, 16, 20, 24};
constexpr ElfLayout kElf64 = {64, 8, 40, 58, 60, 62, 64, 24, 32, 40};
// sh_name and sh_type stand at 0 and 4 in both classes.

struct Section {
  uint32_t name;
  uint32_t type;
  uint64_t offset;
  uint64_t size;
  uint32_t link;
};

class ElfReader {
 public:
  explicit ElfReader(const Region& region) : region_(region) {}

  Result Find(int index, uint8_t* record) {
    uint8_t header[64];
    if (!region_.Read(0, header, 16)) return Result::kNotParsed;
    if (header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') {
      return Result::kNotParsed;
    }
    if (header[4] == 1) {
      layout_ = &kElf32;
    } else if (header[4] == 2) {
      layout_ = &kElf64;
    } else {
      return Result::kNotParsed;
    }
    if (header[5] != 1 && header[5] != 2) return Result::kNotParsed;
    big_endian_ = header[5] == 2;
    if (!region_.Read(0, header, layout_->header_size)) return Result::kNotParsed;

    shoff_ = Field(header + layout_->shoff_pos, layout_->addr_len, big_endian_);
    shentsize_ = Field(header + layout_->shentsize_pos, 2, big_endian_);
    uint64_t shnum = Field(header + layout_->shnum_pos, 2, big_endian_);
    uint64_t shstrndx = Field(header + layout_->shstrndx_pos, 2, big_endian_);
    if (shoff_ == 0) return Result::kNoSection;
    if (shentsize_ < layout_->shdr_size) return Result::kNotParsed;

    // Extended numbering: section 0 holds the real count and string table index.
    Section first{};
    if (!ReadSection(0, &first)) return Result::kNotParsed;
    if (shnum == 0) shnum = first.size;
    if (shstrndx == kShnXindex) shstrndx = first.link;
    if (shnum == 0) return Result::kNoSection;
    if (shstrndx >= shnum) return Result::kNotParsed;

    Section names{};
    if (!ReadSection(shstrndx, &names)) return Result::kNotParsed;

    for (uint64_t i = 0; i < shnum; ++i) {
      Section section{};
      if (!ReadSection(i, &section)) return Result::kNotParsed;
      bool match = false;
      if (!NameMatches(names, section.name, &match)) return Result::kNotParsed;
      if (match) return TakeRecord(section, index, record);
    }
    return Result::kNoSection;
  }

 private:
  bool ReadSection(uint64_t i, Section* section) const {
    uint64_t pos = 0;
    if (__builtin_mul_overflow(i, shentsize_, &pos) || __builtin_add_overflow(pos, shoff_, &pos)) {
      return false;
    }
    uint8_t raw[64];
    if (!region_.Read(pos, raw, layout_->shdr_size)) return false;
    section->name = static_cast<uint32_t>(Field(raw, 4, big_endian_));
    section->type = static_cast<uint32_t>(Field(raw + 4, 4, big_endian_));
    section->offset = Field(raw + layout_->sh_offset_pos, layout_->addr_len, big_endian_);
    section->size = Field(raw + layout_->sh_size_pos, layout_->addr_len, big_endian_);
    section->link = static_cast<uint32_t>(Field(raw + layout_->sh_link_pos, 4, big_endian_));
    return true;
  }

  // Compares the name at name_offset of the string table with ".krversion".
  // False only when the string table cannot be read.
  bool NameMatches(const Section& names, uint32_t name_offset, bool* match) const {
    *match = false;
    if (name_offset >= names.size) return true;
    const uint64_t avail = names.size - name_offset;
    if (avail < kSectionNameSize) return true;
    char name[kSectionNameSize];
    if (names.offset > kWholeFile - name_offset) return false;
    if (!region_.Read(names.offset + name_offset, name, kSectionNameSize)) return false;
    *match = std::memcmp(name, kSectionName, kSectionNameSize) == 0;
    return true;
  }

  Result TakeRecord(const Section& section, int index, uint8_t* record) const {
    if (section.type == kShtNobits) return Result::kRejected;
    if (section.size % kKRVersionSize != 0) return Result::kRejected;
    if (index < 0 || static_cast<uint64_t>(index) >= section.size / kKRVersionSize) {
      return Result::kRejected;
    }
    const uint64_t pos = static_cast<uint64_t>(index) * kKRVersionSize;
    if (section.offset > kWholeFile - pos) return Result::kRejected;
    uint8_t buf[kKRVersionSize];
    if (!region_.Read(section.offset + pos, buf, sizeof(buf))) return Result::kRejected;
    std::memcpy(record, buf, sizeof(buf));
    return Result::kFound;
  }

  Region region_;
  const ElfLayout* layout_ = nullptr;
  bool big_endian_ = false;
  uint64_t shoff_ = 0;
  uint64_t shentsize_ = 0;
};

// The size field of a member header: decimal digits, then blanks.
bool ParseMemberSize(const uint8_t* field, size_t len, uint64_t* size) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < len && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  if (i == 0) return false;
  for (; i < len; ++i) {
    if (field[i] != ' ') return false;
  }
  *size = value;
  return true;
}

Result FindInArchive(FILE* stream, int index, uint8_t* record) {
  bool saw_elf = false;
  uint64_t pos = sizeof(kArMagic);
  for (;;) {
    uint8_t header[kArHeaderSize];
    if (!ReadAt(stream, pos, header, sizeof(header))) break;
    if (header[58] != '`' || header[59] != '\n') break;
    uint64_t size = 0;
    if (!ParseMemberSize(header + 48, 10, &size)) break;
    const uint64_t data = pos + kArHeaderSize;
    const Result result = ElfReader(Region(stream, data, size)).Find(index, record);
    if (result == Result::kFound || result == Result::kRejected) return result;
    if (result == Result::kNoSection) saw_elf = true;
    pos = data + size + (size & 1);  // members start at even offsets
  }
  return saw_elf ? Result::kNoSection : Result::kNotParsed;
}

// Scans the file in 64 KiB blocks that overlap by 256 bytes, so a magic
// across a block boundary is found whole in the next block.
bool ScanForRecord(FILE* stream, uint8_t* record) {
  std::vector<uint8_t> block(kScanBlock);
  const size_t magic_len = sizeof(kKRVersionMagic);
  uint64_t pos = 0;
  for (;;) {
    if (pos > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    if (fseeko(stream, static_cast<off_t>(pos), SEEK_SET) != 0) return false;
    const size_t got = std::fread(block.data(), 1, block.size(), stream);
    for (size_t i = 0; i + magic_len <= got; ++i) {
      const void* hit = std::memchr(&block[i], kKRVersionMagic[0], got - magic_len + 1 - i);
      if (hit == nullptr) break;
      i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - block.data());
      if (std::memcmp(&block[i], kKRVersionMagic, magic_len) != 0) continue;
      // A record cut short by the end of the file is filled up with zeros.
      uint8_t buf[kKRVersionSize] = {};
      if (fseeko(stream, static_cast<off_t>(pos + i), SEEK_SET) != 0) return false;
      (void)std::fread(buf, 1, sizeof(buf), stream);
      std::memcpy(record, buf, sizeof(buf));
      return true;
    }
    if (got < block.size()) return false;
    pos += kScanBlock - kScanOverlap;
  }
}

}  // namespace

bool read_krversion(FILE* stream, void* record, int index) {
  if (record == nullptr || stream == nullptr) return false;
  uint8_t* out = static_cast<uint8_t*>(record);
  uint8_t head[sizeof(kArMagic)];
  Result result;
  if (ReadAt(stream, 0, head, sizeof(head)) && std::memcmp(head, kArMagic, sizeof(kArMagic)) == 0) {
    result = FindInArchive(stream, index, out);
  } else {
    result = ElfReader(Region(stream, 0, kWholeFile)).Find(index, out);
  }
  switch (result) {
    case Result::kFound:
      return true;
    case Result::kNotParsed:
      return ScanForRecord(stream, out);
    case Result::kNoSection:
    case Result::kRejected:
      break;
  }
  return false;
}
