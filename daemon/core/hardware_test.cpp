// Manufacturing test mode.
#include "daemon/core/hardware_test.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/hw_i2c.h"
#include "daemon/hw/hw_prod_data.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/procctrl.h"
#include "src/proddata/prod_data.h"

namespace {

constexpr const char* kProductFileIn = "/var/log/ProductVersion.txt";
constexpr const char* kProductFileOut = "/ram/ProductVersion.txt";
constexpr const char* kTestProgram1 = "/ram/orb7710hwtest";
constexpr const char* kTestProgram2 = "/orbapp/bin/orb7710hwtest";
constexpr const char* kConsole = "/dev/ttyAMA0";
// Each file wait polls once a second, so this is also the number of polls.
constexpr int kFileWaitSeconds = 60;
constexpr int kGettyWaitSeconds = 20;

bool Exists(const char* path) { return plat::Access(path, F_OK) == 0; }

// Waits up to kFileWaitSeconds for `path`, printing `notice` every second.
bool WaitForFile(const char* path, const char* notice) {
  for (int i = 0; i < kFileWaitSeconds; ++i) {
    if (Exists(path)) return true;
    puts(notice);
    fflush(stdout);
    plat::SleepS(1);
  }
  // One last check catches a file that appeared during the final one-second sleep.
  return Exists(path);
}

bool HasTypeCode(const tstProdData& data) {
  // Only the first sizeof ORB_TYPE_CODE1 bytes of abyHWCode are compared with the type code.
  return memcmp(data.abyHWCode, ORB_TYPE_CODE1, sizeof ORB_TYPE_CODE1) == 0;
}

// A production data file for test boards carries the production number
// "12345678"; it stays and is written again at every start.
bool IsTestBoardData(const tstProdData& data) {
  return strncmp(data.szProdNbr, "12345678", 8) == 0;
}

// getty leaves the serial console; the test program gets it on descriptors
// 0, 1 and 2.
void TakeOverConsole() {
  // Polls at most 20 times, a second apart, while no getty process is found, so the stops below
  // come after getty has started.
  for (int i = 0; i < kGettyWaitSeconds && GetApplPID("/sbin/getty") == 0; ++i) {
    PrintLogMsg(LOG_TYPE_INFO, "Getty not running");
    plat::SleepS(1);
  }
  StopAppl("/sbin/getty -L tty0 38400 linux", SIGTERM);
  StopAppl("/sbin/getty -L ttyAMA0 38400 linux", SIGTERM);
  // The pause follows the SIGTERMs before the console is taken over.
  plat::SleepS(3);
  fflush(stdout);
  // Buffered output is flushed first so it still reaches the old standard output; with 0 to 2
  // closed, each open takes the lowest free descriptor in turn.
  for (int fd = 0; fd < 3; ++fd) plat::Close(fd);
  for (int i = 0; i < 3; ++i) plat::Open(kConsole, O_RDWR | O_NONBLOCK);
  puts("\nORB7740 HWTEST");
  fflush(stdout);
}

// Step with the production data file: write it to the board and read it
// back. 0 to go on, or the final result.
int ApplyProductFile(tstProdData& data, bool* done) {
  *done = true;
  // The FRAM write-protect line is set up as an output at level 1 before the product data is
  // written.
  InitGPIOPin(kGpioFramWriteProtect, 1, 1);
  if (WriteProductData(kProductFileIn) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "HardwareTest: product data not written");
  } else {
    PrintLogMsg(LOG_TYPE_INFO, "HardwareTest: write product data");
  }
  // The read-back decides which data is checked; if it fails, the file's own contents are used,
  // and non-test data then ends the test with -1.
  if (ReadI2CProdData(&data) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "HardwareTest: error can't read prod.data");
    GetProdDataFromFile(kProductFileIn, &data);
    if (!IsTestBoardData(data)) return -1;
  } else if (!IsTestBoardData(data)) {
    // Test board data keeps its file; any other file is removed once the board holds the data.
    plat::System("rm /var/log/ProductVersion.txt");
  }
  // The type code is checked on whichever data came through: the board's read-back or the file's
  // fallback.
  if (!HasTypeCode(data)) {
    puts("WRONG HWCODE");
    PrintLogMsg(LOG_TYPE_ERROR, "HardwareTest: wrong hardware code");
    return 1;
  }
  *done = false;
  return 0;
}

}  // namespace

int HardwareTestSequence() {
  if (OpenI2CBus() != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "HardwareTest: error can't open I2C");
    return -1;
  }
  tstProdData data{};
  if (ReadI2CProdData(&data) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "HardwareTest: error can't read prod.data");
    // A zeroed code makes HasTypeCode fail, so the product file must then arrive.
    memset(data.abyHWCode, 0, sizeof data.abyHWCode);
  }
  // Without a valid type code, up to 60 s are spent waiting for the product file.
  if (!HasTypeCode(data) && !WaitForFile(kProductFileIn, "WAIT HWCODE")) {
    PrintLogMsg(LOG_TYPE_ERROR, "HardwareTest: no HW code");
    puts("NO HWCODE");
    CloseI2CBus();
    return -1;
  }
  // The file is applied even when the board already has a valid type code.
  if (Exists(kProductFileIn)) {
    bool done = false;
    int result = ApplyProductFile(data, &done);
    if (done) {
      CloseI2CBus();
      return result;
    }
  }
  WriteProdDataToFile(kProductFileOut, &data);
  CloseI2CBus();

  const char* program = nullptr;
  // The second path is tried only after the first has waited its full 60 s, so up to 120 s pass.
  if (WaitForFile(kTestProgram1, "WAIT TESTFILE1")) {
    program = kTestProgram1;
  } else if (WaitForFile(kTestProgram2, "WAIT TESTFILE2")) {
    program = kTestProgram2;
  }
  if (program == nullptr) {
    puts("NO HWTEST SOFTWARE");
    PrintLogMsg(LOG_TYPE_ERROR, "HardwareTest: no software for HW test");
    return -1;
  }
  // The program's result is not checked; starting it gives 0.
  plat::System(program);
  return 0;
}

int HardwareTest() {
  TakeOverConsole();
  return HardwareTestSequence();
}
