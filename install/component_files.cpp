// The component files with their version records.
#include "install/component_files.h"

#include <elf.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "install/elf_writer.h"
#include "install/kernel_image.h"

namespace install {

// One entry per installed component gives its target path, kind and version index, followed by the
// texts copied into its version record. The kind selects the file format in MakeComponentFile.
const ComponentVersion kComponentVersions[] = {
    {"/dev/mtd2", ComponentKind::kKernelPartition, 3, "2.6.35.3", "14.09.2025", "350580",
     "Linux 2.6 ORB7710", "Linux kernel of the ORB 7710 board", "Sep 14 2025", "10:21:07"},
    {"/lib/modules/orb_fpga.ko", ComponentKind::kModule, 2, "1.02.0000", "03.06.2025", "350581",
     "ORB 7710.fpga module", "FPGA configuration download driver", "Jun  3 2025", "14:05:51"},
    {"/lib/modules/orb7710mod.ko", ComponentKind::kModule, 5, "1.05.0000", "20.11.2025", "350582",
     "ORB 7710.time module", "Time base, DCF input, clock line and SINEC H1 driver", "Nov 20 2025",
     "09:47:12"},
    {"/orbapp/bin/ntpd", ComponentKind::kProgram, 1, "4.2.8p15", "23.06.2025", "350583",
     "ORB 7710.ntpd", "NTP daemon with the ORB 7710 reference clock driver", "Jun 23 2025",
     "16:30:02"},
    {"/bin/busybox", ComponentKind::kProgram, 1, "1.36.1", "19.05.2025", "350584",
     "BusyBox ORB7710", "Shell and system utilities of the root file system", "May 19 2025",
     "11:12:40"},
};
// The count is derived from the array, so adding an entry needs no other change.
const size_t kComponentVersionCount = sizeof(kComponentVersions) / sizeof(kComponentVersions[0]);

namespace {

// Copied unchanged into abyHWCode of every version record.
constexpr uint8_t kTypeCode[8] = {0x04, 0x01, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};

// The kernel partition: image time = the record's build time; the record
// stands in the kernel well past the first 64 KiB of the partition.
constexpr uint32_t kKernelTimestamp = 1757845267;  // 14.09.2025 10:21:07 UTC
constexpr const char* kKernelImageName = "Linux-2.6.35.3-orb7710";
// The payload is 160 KiB (163840 bytes), and the record is copied in at 0x1C000 (114688). That
// offset plus sizeof(tstKRVersion) must stay within the payload. The 256 KiB partition size is
// handed to BuildKernelPartition.
constexpr size_t kKernelSize = 160 * 1024;
constexpr size_t kKernelRecordPos = 0x1C000;
constexpr size_t kKernelPartitionSize = 256 * 1024;

// ARM code: "mov r0, #0; bx lr" for a module's init and exit, and
// "mov r0, #0; mov r7, #1; svc #0" (exit(0)) as a program's entry.
constexpr uint32_t kModuleText[] = {0xE3A00000, 0xE12FFF1E, 0xE12FFF1E};
constexpr uint32_t kProgramText[] = {0xE3A00000, 0xE3A07001, 0xEF000000};

template <size_t N>
void SetField(char (&field)[N], const char* text) {
  // Zeroing the whole field first means a short text is NUL-padded. A text of N or more characters
  // fills the field with no terminating zero.
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N));
}

std::vector<uint8_t> Bytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + size);
}

template <size_t N>
std::vector<uint8_t> Code(const uint32_t (&words)[N]) {
  std::vector<uint8_t> code;
  for (uint32_t w : words) {
    // Emits each word low byte first, so 0xE3A00000 becomes 00 00 A0 E3.
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return code;
}

// Kernel bytes: a fixed pseudo-random sequence (xorshift), so every root
// gets the same image.
std::vector<uint8_t> KernelPayload(const tstKRVersion& record) {
  std::vector<uint8_t> payload(kKernelSize);
  // A fixed seed and the 13/17/5 xorshift steps make the payload identical on every run. Each byte
  // is the low 8 bits of the state, and the record then overwrites its slice.
  uint32_t x = 0x4B415255;
  for (uint8_t& b : payload) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  std::memcpy(&payload[kKernelRecordPos], &record, sizeof(record));
  return payload;
}

// The ".modinfo" strings a module loader shows.
std::vector<uint8_t> ModInfo(const ComponentVersion& component) {
  // The NULs are appended as characters because a string literal would end at them. Every entry,
  // the last included, ends with a NUL.
  const std::string info = std::string("license=GPL") + '\0' +
                           "description=" + component.description + '\0' +
                           "vermagic=2.6.35.3 preempt mod_unload ARMv5 " + '\0';
  return std::vector<uint8_t>(info.begin(), info.end());
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is always evaluated, so the handle is closed even after a short fwrite. chmod runs only
  // when the close and the write both succeeded.
  return std::fclose(f) == 0 && ok && ::chmod(path.c_str(), mode) == 0;
}

// Creates the directories of a device path under the root.
bool MakeParents(const std::string& root, const std::string& device_path) {
  // Creates every prefix ending before a '/' after the leading one, but never the last component.
  // For "/a/b/f" it makes root/a and then root/a/b. EEXIST counts as success.
  for (size_t pos = device_path.find('/', 1); pos != std::string::npos;
       pos = device_path.find('/', pos + 1)) {
    const std::string dir = root + device_path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool Install(const std::string& root, const std::string& device_path,
             const std::vector<uint8_t>& bytes, mode_t mode) {
  if (MakeParents(root, device_path) && WriteFile(root + device_path, bytes, mode)) return true;
  // errno comes from whichever step failed first.
  std::fprintf(stderr, "install: cannot write %s%s: %s\n", root.c_str(), device_path.c_str(),
               std::strerror(errno));
  return false;
}

std::vector<uint8_t> TextBytes(const char* text) { return Bytes(text, std::strlen(text)); }

}  // namespace

tstKRVersion MakeVersionRecord(const ComponentVersion& c) {
  tstKRVersion record;
  // The record is zeroed first so that padding and unused bytes are deterministic. The magic is
  // then copied at the field's full size.
  std::memset(&record, 0, sizeof(record));
  std::memcpy(record.szMagic, kKRVersionMagic, sizeof(record.szMagic));
  record.wVersionIdx = c.index;
  SetField(record.szVersion, c.version);
  SetField(record.szDate, c.date);
  SetField(record.szSWNbr, c.swnbr);
  SetField(record.szName, c.name);
  std::memcpy(record.abyHWCode, kTypeCode, sizeof(kTypeCode));
  SetField(record.szDescription, c.description);
  SetField(record.szBuildDate, c.build_date);
  SetField(record.szBuildTime, c.build_time);
  return record;
}

std::vector<uint8_t> MakeComponentFile(const ComponentVersion& c) {
  const tstKRVersion record = MakeVersionRecord(c);
  const ElfSection krversion{".krversion", SHT_PROGBITS, SHF_ALLOC, 4,
                             Bytes(&record, sizeof(record))};
  // The kernel partition returns early with its own image. Modules become relocatable ELF files
  // holding code, .modinfo and the record. Programs leave the switch and become executables
  // holding code and the record.
  switch (c.kind) {
    case ComponentKind::kKernelPartition:
      return BuildKernelPartition(
          {kKernelImageName, kKernelTimestamp, KernelPayload(record), kKernelPartitionSize});
    case ComponentKind::kModule:
      return BuildElf32Arm(
          ElfType::kRelocatable,
          {{".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 4, Code(kModuleText)},
           {".modinfo", SHT_PROGBITS, SHF_ALLOC, 4, ModInfo(c)},
           krversion});
    case ComponentKind::kProgram:
      break;
  }
  return BuildElf32Arm(
      ElfType::kExecutable,
      {{".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 4, Code(kProgramText)}, krversion});
}

int InstallComponentFiles(const std::string& root) {
  for (size_t i = 0; i < kComponentVersionCount; ++i) {
    const ComponentVersion& c = kComponentVersions[i];
    // Programs are made executable (0755), and every other component gets 0644.
    const mode_t mode = c.kind == ComponentKind::kProgram ? 0755 : 0644;
    // Returns at the first failure and leaves the files already written in place. The two text
    // files follow the components.
    if (!Install(root, c.path, MakeComponentFile(c), mode)) return -1;
  }
  if (!Install(root, ROOTFS_BUILD_FILE, TextBytes(ROOTFS_BUILD_TEXT), 0644)) return -1;
  if (!Install(root, SNMPD_VERSION_FILE, TextBytes(SNMPD_VERSION_TEXT), 0644)) return -1;
  return 0;
}

}  // namespace install
