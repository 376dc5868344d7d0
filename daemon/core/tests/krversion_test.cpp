// Version records: read from ELF objects of both classes and byte orders,
// from "ar" archives, and by the magic scan of raw images.
#include "daemon/core/krversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/testing/sim_root.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a complete record with the magic and fixed fields, varying only the version text, so the
// tests tell records apart by Version(); snprintf cuts each text to its field and terminates it.
tstKRVersion MakeRecord(const char* version) {
  tstKRVersion record{};
  std::memcpy(record.szMagic, kKRVersionMagic, sizeof(record.szMagic));
  record.wVersionIdx = 7;
  std::snprintf(record.szVersion, sizeof(record.szVersion), "%s", version);
  std::snprintf(record.szDate, sizeof(record.szDate), "13.02.2019");
  std::snprintf(record.szSWNbr, sizeof(record.szSWNbr), "350591");
  std::snprintf(record.szName, sizeof(record.szName), "test object");
  return record;
}

// Copies the record's raw in-memory bytes, which is the form the reader is expected to return; the
// tests compare results against these bytes with memcmp over 256 bytes.
Bytes RecordBytes(const tstKRVersion& record) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof(record));
}

// Writes the low n bytes of value at off and grows the buffer if needed; big puts the most
// significant byte first. For example, value 0x0102 with n 2 gives bytes 01 02 when big and 02 01
// otherwise.
void Put(Bytes& b, size_t off, uint64_t value, size_t n, bool big) {
  if (b.size() < off + n) b.resize(off + n);
  for (size_t i = 0; i < n; ++i) {
    const size_t shift = 8 * (big ? n - 1 - i : i);
    b[off + i] = static_cast<uint8_t>(value >> shift);
  }
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

struct TestSection {
  std::string name;
  Bytes data;
};

// An ELF relocatable object with the given sections and a ".shstrtab",
// laid out from the ELF format: header, section data, names, headers.
Bytes BuildElf(bool is64, bool big, const std::vector<TestSection>& sections) {
  // The ELF header and section-header entry sizes depend on the class: 52 and 40 bytes for 32-bit,
  // 64 and 64 bytes for 64-bit.
  const size_t ehsize = is64 ? 64 : 52;
  const size_t shentsize = is64 ? 64 : 40;
  Bytes file(ehsize, 0);
  // e_ident holds the magic, then the class (1 = 32-bit, 2 = 64-bit), the data encoding (1 =
  // little, 2 = big) and version 1; the remaining ident bytes stay zero.
  const uint8_t ident[] = {
      0x7f, 'E', 'L', 'F', static_cast<uint8_t>(is64 ? 2 : 1), static_cast<uint8_t>(big ? 2 : 1),
      1};
  std::memcpy(file.data(), ident, sizeof(ident));
  Put(file, 16, 1, 2, big);               // e_type: relocatable
  Put(file, 18, is64 ? 62 : 40, 2, big);  // e_machine
  Put(file, 20, 1, 4, big);               // e_version

  // Each section's data starts at a 4-byte aligned offset, and that offset is remembered for its
  // section header.
  std::vector<uint64_t> offsets;
  for (const TestSection& s : sections) {
    while (file.size() % 4 != 0) file.push_back(0);
    offsets.push_back(file.size());
    Append(file, s.data);
  }
  // The name table starts with a NUL, so name offset 0 is the empty name of the null section
  // header at index 0.
  Bytes names(1, 0);
  std::vector<uint32_t> name_offsets;
  for (const TestSection& s : sections) {
    name_offsets.push_back(static_cast<uint32_t>(names.size()));
    names.insert(names.end(), s.name.begin(), s.name.end());
    names.push_back(0);
  }
  const uint32_t shstrtab_name = static_cast<uint32_t>(names.size());
  const std::string shstrtab = ".shstrtab";
  names.insert(names.end(), shstrtab.begin(), shstrtab.end());
  names.push_back(0);
  const uint64_t names_offset = file.size();
  Append(file, names);
  while (file.size() % 8 != 0) file.push_back(0);

  // The section headers follow the names at an 8-aligned offset. shnum counts the null header at
  // index 0, the given sections at 1..n and .shstrtab last, which e_shstrndx then names.
  const uint64_t shoff = file.size();
  const size_t shnum = sections.size() + 2;
  file.resize(shoff + shnum * shentsize, 0);
  // Sets only sh_name, sh_type, sh_offset and sh_size, and leaves every other field zero from the
  // resize. sh_offset and sh_size sit at bytes 16 and 20 of a 32-bit entry, and at 24 and 32 of a
  // 64-bit entry.
  auto header = [&](size_t i, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
    const size_t h = shoff + i * shentsize;
    Put(file, h, name, 4, big);
    Put(file, h + 4, type, 4, big);
    Put(file, h + (is64 ? 24 : 16), offset, is64 ? 8 : 4, big);
    Put(file, h + (is64 ? 32 : 20), size, is64 ? 8 : 4, big);
  };
  for (size_t i = 0; i < sections.size(); ++i) {
    header(i + 1, name_offsets[i], 1 /* PROGBITS */, offsets[i], sections[i].data.size());
  }
  header(shnum - 1, shstrtab_name, 3 /* STRTAB */, names_offset, names.size());

  Put(file, is64 ? 40 : 32, shoff, is64 ? 8 : 4, big);  // e_shoff
  Put(file, is64 ? 52 : 40, ehsize, 2, big);            // e_ehsize
  Put(file, is64 ? 58 : 46, shentsize, 2, big);         // e_shentsize
  Put(file, is64 ? 60 : 48, shnum, 2, big);             // e_shnum
  Put(file, is64 ? 62 : 50, shnum - 1, 2, big);         // e_shstrndx
  return file;
}

// Filler with a varying byte pattern, so that section data and archive members are not uniform.
Bytes Code(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
  return b;
}

// Two records in one ".krversion" section, among other sections.
Bytes TwoRecordElf(bool is64, bool big) {
  // Two records back to back make a 512-byte section that sits between .text and .data, so the
  // reader has to find it by its name.
  Bytes records = RecordBytes(MakeRecord("1.00.0001"));
  Append(records, RecordBytes(MakeRecord("2.00.0002")));
  return BuildElf(is64, big, {{".text", Code(100)}, {".krversion", records}, {".data", Code(9)}});
}

// Each ar member gets a 60-byte header: a 16-byte name, 12-byte date, 6-byte uid, 6-byte gid,
// 8-byte mode, 10-byte size and a two-byte terminator. The 61st buffer byte only takes snprintf's
// NUL and is not copied. Data of odd length gets a newline pad, so the next member starts at an
// even offset.
Bytes ArMember(const std::string& name, const Bytes& data) {
  char header[61];
  std::snprintf(header, sizeof(header), "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0",
                "0", "644", data.size());
  Bytes member(header, header + 60);
  Append(member, data);
  if (data.size() % 2 != 0) member.push_back('\n');
  return member;
}

Bytes Archive(const std::vector<Bytes>& members) {
  const std::string magic = "!<arch>\n";
  Bytes file(magic.begin(), magic.end());
  for (const Bytes& m : members) Append(file, m);
  return file;
}

class KRVersionTest : public sim::SimRootTest {
 protected:
  // Writes the bytes to a file of the test root and reads record `index`.
  bool ReadFrom(const Bytes& content, int index, tstKRVersion* record) {
    // The bytes go through a real file that is closed and reopened, so read_krversion receives a
    // fresh read stream positioned at 0.
    const std::string path = Root() + "/object.bin";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    if (!content.empty()) std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    const bool ok = read_krversion(in, record, index);
    std::fclose(in);
    return ok;
  }

  // szVersion may fill its whole field without a terminator; strnlen stops at the field size in
  // that case.
  static std::string Version(const tstKRVersion& record) {
    return std::string(record.szVersion, strnlen(record.szVersion, sizeof(record.szVersion)));
  }
};

// The test binary carries its own record. pstKRVersion points at it, and reading the running
// executable returns it at index 0 and nothing at index 1.
TEST_F(KRVersionTest, FindsOwnRecordOfThisProgram) {
  EXPECT_EQ(pstKRVersion, &stOwnKRVersion);
  FILE* self = std::fopen("/proc/self/exe", "rb");
  ASSERT_NE(self, nullptr);
  tstKRVersion record{};
  EXPECT_TRUE(read_krversion(self, &record, 0));
  EXPECT_EQ(std::memcmp(&record, &stOwnKRVersion, sizeof(record)), 0);
  EXPECT_FALSE(read_krversion(self, &record, 1));  // one record only
  std::fclose(self);
}

// Covers all four class and byte-order combinations. Indexes 0 and 1 select the two records; 2
// lies past them and -1 is refused.
TEST_F(KRVersionTest, ElfOfEitherClassAndByteOrder) {
  struct Case {
    bool is64;
    bool big;
  };
  const Case cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.is64 ? "ELF64 " : "ELF32 ") + (c.big ? "big" : "little"));
    const Bytes file = TwoRecordElf(c.is64, c.big);
    tstKRVersion record{};
    ASSERT_TRUE(ReadFrom(file, 0, &record));
    EXPECT_EQ(Version(record), "1.00.0001");
    // The whole record is compared, not just the version, so every field must come through the
    // read unchanged.
    EXPECT_EQ(std::memcmp(&record, RecordBytes(MakeRecord("1.00.0001")).data(), 256), 0);
    ASSERT_TRUE(ReadFrom(file, 1, &record));
    EXPECT_EQ(Version(record), "2.00.0002");
    EXPECT_FALSE(ReadFrom(file, 2, &record));
    EXPECT_FALSE(ReadFrom(file, -1, &record));
  }
}

// A 300-byte section, one record plus 44 bytes, fails outright, even though a magic scan would
// find the record inside it.
TEST_F(KRVersionTest, SectionNotMultipleOf256IsRefusedWithoutScan) {
  Bytes data = RecordBytes(MakeRecord("3.00.0000"));
  data.resize(300, 0);
  tstKRVersion record{};
  EXPECT_FALSE(ReadFrom(BuildElf(false, true, {{".krversion", data}}), 0, &record));
  // An ELF object without the section is not scanned for the magic either.
  EXPECT_FALSE(
      ReadFrom(BuildElf(true, false, {{".rodata", RecordBytes(MakeRecord("4"))}}), 0, &record));
  // Nor is one that has no section headers.
  Bytes no_sections = TwoRecordElf(false, false);
  // Clears e_shoff at its ELF32 offset 32, which leaves the object without section headers.
  Put(no_sections, 32, 0, 4, false);  // e_shoff
  EXPECT_FALSE(ReadFrom(no_sections, 0, &record));
}

// The members are a symbol table "/", an object without the section, an object with one record,
// and an object with two records.
TEST_F(KRVersionTest, ArchiveMembersAreSearchedInOrder) {
  const Bytes no_record = BuildElf(false, true, {{".text", Code(33)}});
  const Bytes first = BuildElf(false, true, {{".krversion", RecordBytes(MakeRecord("5.00.0001"))}});
  const Bytes second = TwoRecordElf(true, false);
  // A symbol table of odd length first: the next member starts after padding.
  const Bytes archive = Archive({ArMember("/", Code(5)), ArMember("a.o/", no_record),
                                 ArMember("b.o/", first), ArMember("c.o/", second)});
  tstKRVersion record{};
  ASSERT_TRUE(ReadFrom(archive, 0, &record));
  EXPECT_EQ(Version(record), "5.00.0001");
  // The first member with the section decides, also for a missing index.
  EXPECT_FALSE(ReadFrom(archive, 1, &record));

  // Once the two-record object is the first object member that has the section, index 1 is found
  // in it.
  const Bytes later = Archive({ArMember("/", Code(7)), ArMember("c.o/", second)});
  ASSERT_TRUE(ReadFrom(later, 1, &record));
  EXPECT_EQ(Version(record), "2.00.0002");
  // Archive of ELF objects without any record.
  EXPECT_FALSE(ReadFrom(Archive({ArMember("a.o/", no_record)}), 0, &record));
}

// Index 3 still returns the only record, because in a raw scan the index does not choose among
// records (BrokenElfFallsBackToScan shows the same). 65531 and 130811 lie 5 bytes before the ends
// of the first two blocks (65536 and 130816). 199743 makes the record end 1 byte before the end of
// the image.
TEST_F(KRVersionTest, RawImageIsScannedForTheMagic) {
  // 64 KiB blocks overlapping by 256 bytes start at 0, 65280, 130560, ...
  // 65531 and 130811 put the magic across the end of a block.
  const size_t offsets[] = {7, 65531, 130811, 199999 - 256};
  for (size_t offset : offsets) {
    SCOPED_TRACE(offset);
    Bytes image(200000, 0x5a);
    const Bytes rec = RecordBytes(MakeRecord("6.00.0000"));
    std::memcpy(image.data() + offset, rec.data(), rec.size());
    tstKRVersion record{};
    ASSERT_TRUE(ReadFrom(image, 3, &record));
    EXPECT_EQ(std::memcmp(&record, rec.data(), rec.size()), 0);
  }
}

// Only the first 100 bytes of the record fit at offset 900 of the 1000-byte image. The 0xee
// prefill shows that the remaining 156 bytes are actually written as zeros rather than left
// untouched.
TEST_F(KRVersionTest, RecordCutByEndOfImageIsZeroFilled) {
  Bytes image(1000, 0x20);
  const Bytes rec = RecordBytes(MakeRecord("7.00.0000"));
  std::memcpy(image.data() + 900, rec.data(), 100);
  tstKRVersion record;
  std::memset(&record, 0xee, sizeof(record));
  ASSERT_TRUE(ReadFrom(image, 0, &record));
  Bytes expected(rec.begin(), rec.begin() + 100);
  expected.resize(256, 0);
  EXPECT_EQ(std::memcmp(&record, expected.data(), 256), 0);
}

// Section headers past the end of the file make the ELF read fail, and the reader then scans;
// index 1 does not skip to the second record.
TEST_F(KRVersionTest, BrokenElfFallsBackToScan) {
  Bytes file = TwoRecordElf(false, true);
  // Section headers pointing past the end of the file.
  Put(file, 32, file.size() + 4096, 4, true);
  tstKRVersion record{};
  ASSERT_TRUE(ReadFrom(file, 1, &record));
  EXPECT_EQ(Version(record), "1.00.0001");  // the scan finds the first magic
}

// Each of these inputs must give false: 'K' filler, an empty file, a spoiled magic, a null record
// pointer and a null stream.
TEST_F(KRVersionTest, NothingFound) {
  tstKRVersion record{};
  EXPECT_FALSE(ReadFrom(Bytes(150000, 0x4b), 0, &record));  // 'K' everywhere, no magic
  EXPECT_FALSE(ReadFrom(Bytes(), 0, &record));
  Bytes almost = RecordBytes(MakeRecord("8"));
  almost[15] = '!';  // magic without its terminating zero
  EXPECT_FALSE(ReadFrom(almost, 0, &record));
  EXPECT_FALSE(ReadFrom(TwoRecordElf(false, true), 0, nullptr));
  EXPECT_FALSE(read_krversion(nullptr, &record, 0));
}

// Fields are padded to fixed widths and joined by single spaces. The version is padded to 12
// characters after "V", the software number to 9 and the date to 10. "1.04.0000" gets 3 pad spaces
// plus the separator, which makes the four spaces in the expected text.
TEST(KRVersionText, FormatsFixedWidthsAndMissingRecord) {
  tstKRVersion record = MakeRecord("1.04.0000");
  char text[kVersionTextLen];
  FormatKRVersionText(&record, text, sizeof(text));
  EXPECT_STREQ(text, "V1.04.0000    SWNbr 350591    Date 13.02.2019");
  // Full fields without terminating zeros are cut to their widths.
  std::memset(record.szVersion, 'v', sizeof(record.szVersion));
  std::memset(record.szSWNbr, 's', sizeof(record.szSWNbr));
  std::memset(record.szDate, 'd', sizeof(record.szDate));
  FormatKRVersionText(&record, text, sizeof(text));
  EXPECT_EQ(std::string(text), "V" + std::string(12, 'v') + " SWNbr " + std::string(9, 's') +
                                   " Date " + std::string(10, 'd'));
  // A null record gives the fixed text "no info".
  FormatKRVersionText(nullptr, text, sizeof(text));
  EXPECT_STREQ(text, "no info");
}

// The banner prints the whole 10-byte software-number field, where the text line cuts it to 9.
// fmemopen is given sizeof(buf) - 1, so the zeroed last byte remains the terminator.
TEST(KRVersionText, BannerLines) {
  tstKRVersion record = MakeRecord("1.04.0000");
  std::memset(record.szSWNbr, '9', sizeof(record.szSWNbr));  // full field
  char buf[512] = {};
  FILE* out = fmemopen(buf, sizeof(buf) - 1, "w");
  ASSERT_NE(out, nullptr);
  PrintKRVersionBanner(out, &record);
  std::fclose(out);
  EXPECT_STREQ(buf,
               "     Software-No.: 9999999999\n"
               "         Version : 1.04.0000\n"
               "            Date : 13.02.2019\n");
}

}  // namespace
