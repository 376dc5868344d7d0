// The component files of a device root carry their version records where
// the daemon's reader finds them: in the ".krversion" section of the modules
// and programs, by the magic scan in the raw kernel partition.
#include "install/component_files.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "daemon/core/krversion.h"
#include "install/install_data.h"
#include "install/kernel_image.h"
#include "sim/testing/sim_root.h"
#include "src/proddata/field_text.h"

namespace {

class ComponentFilesTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
  }
};

// Reads record `index` of a device file; false when the file or the record is missing.
bool ReadRecord(const std::string& host_path, int index, tstKRVersion* record) {
  FILE* file = std::fopen(host_path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool found = read_krversion(file, record, index);
  std::fclose(file);
  return found;
}

template <size_t N>
std::string Text(const char (&field)[N]) {
  return FieldText<N>(field).text;
}

TEST_F(ComponentFilesTest, EveryComponentCarriesItsRecord) {
  const uint8_t type_code[8] = {0x04, 0x01, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
  for (size_t i = 0; i < install::kComponentVersionCount; ++i) {
    const install::ComponentVersion& c = install::kComponentVersions[i];
    SCOPED_TRACE(c.path);
    const std::string path = HostPath(c.path);
    tstKRVersion record;
    ASSERT_TRUE(ReadRecord(path, 0, &record));
    EXPECT_EQ(std::memcmp(record.szMagic, "KarutimeVersion", 16), 0);
    EXPECT_EQ(record.wVersionIdx, c.index);
    EXPECT_EQ(Text(record.szVersion), c.version);
    EXPECT_EQ(Text(record.szDate), c.date);
    EXPECT_EQ(Text(record.szSWNbr), c.swnbr);
    EXPECT_EQ(Text(record.szName), c.name);
    EXPECT_EQ(std::memcmp(record.abyHWCode, type_code, 8), 0);
    EXPECT_EQ(Text(record.szDescription), c.description);
    EXPECT_EQ(Text(record.szBuildDate), c.build_date);
    EXPECT_EQ(Text(record.szBuildTime), c.build_time);

    const std::string head = ReadFile(c.path).substr(0, EI_NIDENT + 4);
    tstKRVersion second;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (c.kind == install::ComponentKind::kKernelPartition) {
      // Not ELF: only the scan finds the record, and the scan takes the
      // first record whatever index is asked for.
      EXPECT_NE(head.compare(0, 4, ELFMAG), 0);
      EXPECT_TRUE(ReadRecord(path, 1, &second));
      continue;
    }
    // The ".krversion" section holds one record: index 1 is refused, which
    // the scan would not do, so the record came through the ELF headers.
    EXPECT_FALSE(ReadRecord(path, 1, &second));
    ASSERT_EQ(head.compare(0, 4, ELFMAG), 0);
    EXPECT_EQ(head[EI_CLASS], ELFCLASS32);
    EXPECT_EQ(head[EI_DATA], ELFDATA2LSB);
    const bool program = c.kind == install::ComponentKind::kProgram;
    EXPECT_EQ(head[16], program ? ET_EXEC : ET_REL);
    EXPECT_EQ(head[18], EM_ARM);
    EXPECT_EQ((st.st_mode & S_IXUSR) != 0, program);
  }
}

TEST_F(ComponentFilesTest, KernelPartitionHoldsAValidUImage) {
  const std::string image = ReadFile("/dev/mtd2");
  ASSERT_GT(image.size(), install::UIMAGE_HEADER_SIZE);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(image.data());
  auto be32 = [p](size_t pos) {
    return static_cast<uint32_t>(p[pos]) << 24 | static_cast<uint32_t>(p[pos + 1]) << 16 |
           static_cast<uint32_t>(p[pos + 2]) << 8 | p[pos + 3];
  };
  EXPECT_EQ(be32(0), install::UIMAGE_MAGIC);
  const uint32_t size = be32(12);
  ASSERT_LE(install::UIMAGE_HEADER_SIZE + size, image.size());
  EXPECT_EQ(be32(24), install::Crc32(p + install::UIMAGE_HEADER_SIZE, size));
  std::string header = image.substr(0, install::UIMAGE_HEADER_SIZE);
  std::memset(&header[4], 0, 4);
  EXPECT_EQ(be32(4),
            install::Crc32(reinterpret_cast<const uint8_t*>(header.data()), header.size()));
  // The record lies beyond the first 64 KiB block of the scan.
  EXPECT_GT(image.find("KarutimeVersion"), 64u * 1024u);
}

TEST(Crc32Test, StandardCheckValue) {
  EXPECT_EQ(install::Crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
}

}  // namespace
