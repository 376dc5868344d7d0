// A fresh device root: the device's directories, the board's state and the
// installation files.
#include "sim/root/root_init.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/driver_devices.h"
#include "sim/board/fpga_image.h"
#include "sim/board/fram.h"
#include "sim/board/gpio.h"
#include "sim/board/rtc.h"
#include "sim/clock/clock_state.h"
#include "sim/root/boot_record.h"
#include "sim/root/file_util.h"
#include "sim/root/quartz_files.h"
#include "sim/world/world_state.h"
#include "src/proddata/prod_data.h"

namespace sim {
namespace {

// Device paths that InitRoot creates through board.HostPath. InitNetworkState later writes into
// /proc/sys/kernel and /etc, and InitInstallation into /lib/modules and /orbapp/bin, so those
// folders must be listed here.
constexpr const char* const kDirectories[] = {
    "/etc",  "/etc/network", "/var/log", "/var/local/orb", "/ram",  "/tmp",
    "/dev",  "/proc",        "/sys/class/gpio", "/lib/modules", "/orbapp/bin",
    "/boot", "/bin",         "/mnt",     "/root", "/var/run",
    "/proc/sys/kernel"};

constexpr const char* const kModules[] = {"/lib/modules/orb_fpga.ko",
                                          "/lib/modules/orb7710mod.ko"};
constexpr const char* kFpgaImagePath = "/orbapp/bin/orb_7710_top.bin";
// About the size of the board's real bitstream, below the download limit.
constexpr size_t kFpgaImageSize = 200000;

// FRAM byte offset of the six MAC bytes. InitFram writes them after the production data, so if
// that record reached this far, the MAC would overwrite it.
constexpr size_t kMacAddress = 296;
constexpr uint8_t kMacPrefix[3] = {0x02, 0x4B, 0x7E};

// A root that cannot be opened counts as missing only if nothing exists at that path. A plain file
// or an unreadable folder is therefore refused.
bool IsEmptyOrMissing(const std::string& root) {
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return !Exists(root);
  bool empty = true;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

// Zero-fills the whole field, then copies at most size bytes. A 4-character text in an 8-byte
// field leaves 4 zero bytes. A text of size bytes or more fills the field with no terminating
// zero.
void CopyText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

tstProdData ProductionData(const RootOptions& options) {
  tstProdData data;
  std::memset(&data, 0, sizeof data);
  const uint8_t type_code[8] = {0x04, 0x01, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
  // Copies all 8 bytes, so abyHWCode must hold at least that many.
  std::memcpy(data.abyHWCode, type_code, sizeof type_code);
  CopyText(data.szProdNbr, sizeof data.szProdNbr, "00012345");
  CopyText(data.szArtNbr, sizeof data.szArtNbr, options.article_number);
  CopyText(data.szHWVersion, sizeof data.szHWVersion, "V1.2");
  CopyText(data.szText5, sizeof data.szText5, "SIM");
  return data;
}

bool InitFram(const Board& board, const RootOptions& options) {
  std::vector<uint8_t> blank(kFramSize, 0x00);
  tstProdData data = ProductionData(options);
  // Only the low 24 bits of mac_suffix are used. 0x123456 gives 02:4B:7E:12:34:56, and higher bits
  // are dropped by the casts.
  const uint8_t mac[6] = {kMacPrefix[0], kMacPrefix[1], kMacPrefix[2],
                          static_cast<uint8_t>(options.mac_suffix >> 16),
                          static_cast<uint8_t>(options.mac_suffix >> 8),
                          static_cast<uint8_t>(options.mac_suffix)};
  // Clears the whole FRAM, then lays the production data at offset 0 and the MAC over it. && stops
  // at the first write that does not return 0.
  return WriteFram(board, 0, blank.data(), blank.size()) == 0 &&
         WriteFram(board, 0, reinterpret_cast<const uint8_t*>(&data), sizeof data) == 0 &&
         WriteFram(board, kMacAddress, mac, sizeof mac) == 0;
}

bool InitInstallation(const Board& board) {
  for (const char* module : kModules) {
    if (!WriteWholeFile(board.HostPath(module),
                        std::string("simulated kernel module ") + BaseName(module) + "\n")) {
      return false;
    }
  }
  // The image bytes are written unchanged, as a string of the same length.
  std::vector<uint8_t> image = MakeFpgaImage(kFpgaImageSize);
  return WriteWholeFile(board.HostPath(kFpgaImagePath),
                        std::string(image.begin(), image.end()));
}

// The network state of a board at power-on: the kernel's host name before
// the configuration sets one, and the resolver file that the DHCP client of
// the factory setting (DHCP on eth0) leaves.
bool InitNetworkState(const Board& board) {
  return WriteWholeFile(board.HostPath("/proc/sys/kernel/hostname"), "(none)\n") &&
         WriteWholeFile(board.HostPath("/etc/resolv.conf"), "nameserver 127.0.0.1\n");
}

// Every failure of InitRoot goes through here, so it returns -1 after one stderr line naming the
// root.
int Refuse(const std::string& root, const char* what) {
  std::fprintf(stderr, "orbsim init: %s: %s\n", root.c_str(), what);
  return -1;
}

}  // namespace

int InitRoot(const std::string& root, const RootOptions& options) {
  if (root.empty()) return Refuse(root, "no root given");
  // Refuses to touch a root with any entry in it, so an existing device is never overwritten.
  if (!IsEmptyOrMissing(root)) return Refuse(root, "exists and is not empty");
  if (!MakeDirs(root)) return Refuse(root, "cannot create the directory");
  Board board(root);
  if (!MakeDirs(root + "/" + kStateDir)) return Refuse(root, "cannot create the board folder");
  for (const char* dir : kDirectories) {
    if (!MakeDirs(board.HostPath(dir))) return Refuse(root, "cannot create the device tree");
  }
  if (!InitFram(board, options)) return Refuse(root, "cannot write the FRAM");
  int64_t now = TrueNow();
  // Splits host nanoseconds into whole seconds and the remainder. With now = 1,500,000,000 this
  // gives 1 s and 500,000,000 ns.
  SetRtcTime(board, FloorDiv(now, kNsPerSec),
             static_cast<int32_t>(now - FloorDiv(now, kNsPerSec) * kNsPerSec));
  if (!InitInstallation(board)) return Refuse(root, "cannot write the installation files");
  if (!InstallQuartzFiles(board)) return Refuse(root, "cannot write the quartz parameter files");
  if (!InitNetworkState(board)) return Refuse(root, "cannot write the network state");
  if (LayoutGpio(board) != 0) return Refuse(root, "cannot lay out the GPIO lines");
  if (LayoutAdc(board) != 0) return Refuse(root, "cannot set the A/D converter inputs");
  // Built only for the files their constructors leave in the state folder. Only the clock is
  // checked for success.
  WorldState world(board.StatePath(kWorldFile));  // a world at host time
  ClockState clock(board.StatePath(kClockFile));  // a fresh clock at host time
  if (!clock.Shared()) return Refuse(root, "cannot create the device clock");
  // Recorded last, once the tree, FRAM, RTC and state are all in place.
  RecordBoot(board);
  WriteUptime(board);
  board.Event("root initialised");
  return 0;
}

}  // namespace sim
