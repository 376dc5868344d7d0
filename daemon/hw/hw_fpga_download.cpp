// FPGA configuration download.
#include "daemon/hw/hw_fpga_download.h"

#include <fcntl.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "daemon/hw/hw_gpio.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// Descriptor of the download device, 0 while closed.
std::atomic<int> g_dl_handle{0};

// Serialises open, close and download so no thread closes or replaces the handle while another
// transfers through it.
std::mutex& DownloadMutex() {
  static std::mutex m;
  return m;
}

void CloseDevice() {
  // exchange takes and clears the handle in one step, so a descriptor is closed at most once.
  int fd = g_dl_handle.exchange(0, std::memory_order_relaxed);
  if (fd != 0) plat::Close(fd);
}

int OpenDevice() {
  // Any earlier handle is closed first, so reopening does not leak a descriptor.
  CloseDevice();
  int fd = plat::Open(kFpgaDownloadDevice, O_RDWR);
  if (fd < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "OpenFPGA_IF: Can't open FPGA_DL_DEVICE");
    return -1;
  }
  g_dl_handle.store(fd, std::memory_order_relaxed);
  return 0;
}

// One record: length byte n, then the n bytes. The driver answers n.
int WriteRecord(const uint8_t* payload, unsigned n) {
  // Room for the length byte plus the largest payload, 255 bytes.
  uint8_t record[1 + kFpgaRecordPayload];
  record[0] = static_cast<uint8_t>(n);
  for (unsigned i = 0; i < n; ++i) record[1 + i] = payload[i];
  ssize_t result = plat::Write(g_dl_handle.load(std::memory_order_relaxed), record, 1 + n);
  // The driver's answer is compared with n, the payload length, not with the 1 + n bytes written.
  if (result != static_cast<ssize_t>(n)) {
    PrintLogMsg(LOG_TYPE_ERROR, "WriteDL_FPGA: I/O-Error @ FPGA_DL_DEVICE, operation write");
    PrintLogMsgF(LOG_TYPE_ERROR, "                     ERROR-CODE 0x%X ",
                 static_cast<unsigned>(result));
    return -1;
  }
  return 0;
}

// Sends the image in records; 0 at its end, -1 on any failure.
int SendImage(int file) {
  uint8_t buf[kFpgaRecordPayload];
  long total = 0;
  for (;;) {
    ssize_t n = plat::Read(file, buf, sizeof buf);
    // A zero read is end of file and ends the image with success.
    if (n == 0) return 0;
    if (n < 0) {
      PrintLogMsg(LOG_TYPE_ERROR, "DownloadFPGA: Couldn't read the FPGA file");
      return -1;
    }
    total += n;
    // Checked before sending, so an oversized image stops at the record that passes 260000 bytes,
    // after the earlier records were sent.
    if (total > kFpgaImageMaxSize) {
      PrintLogMsg(LOG_TYPE_ERROR, "DownloadFPGA: FPGA file too big");
      return -1;
    }
    if (WriteRecord(buf, static_cast<unsigned>(n)) != 0) return -1;
  }
}

// The FPGA raises its done line once the image has configured it.
int WaitConfigurationDone() {
  // Up to 11 checks 50 ms apart, about 500 ms in all; the first check has no delay.
  for (int attempt = 0; attempt < 11; ++attempt) {
    if (attempt > 0) plat::SleepMs(50);
    if (GetGPIOPinState(kGpioFpgaDone) == 1) {
      PrintLogMsg(LOG_TYPE_INFO, "DownloadFPGA: FPGA has been downloaded");
      return 0;
    }
  }
  PrintLogMsg(LOG_TYPE_ERROR, "DownloadFPGA: FPGA_DL_DONE stays high");
  return -1;
}

}  // namespace

int ResetFPGA(int set) { return set ? SetGPIOPin(kGpioFpgaReset) : ClearGPIOPin(kGpioFpgaReset); }

int OpenFPGA_DL_DEVICE() {
  std::lock_guard<std::mutex> lock(DownloadMutex());
  return OpenDevice();
}

void CloseFPGA_DL_DEVICE() {
  std::lock_guard<std::mutex> lock(DownloadMutex());
  CloseDevice();
}

int DownloadFPGA() {
  std::lock_guard<std::mutex> lock(DownloadMutex());
  if (OpenDevice() != 0) return -1;
  int file = plat::Open(kFpgaImageFile, O_RDONLY);
  if (file < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "DownloadFPGA: Couldn't open the FPGA file for download");
    CloseDevice();
    return -1;
  }
  int result = SendImage(file);
  // The done line is polled only after the whole image was sent.
  if (result == 0) result = WaitConfigurationDone();
  plat::Close(file);
  CloseDevice();
  return result;
}
