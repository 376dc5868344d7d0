// Download of the FPGA configuration image through the FPGA module's
// character device "/dev/orb_fpga0" (FPGA_DL_DEVICE). The driver takes one
// record per write: a length byte n and n <= 254 image bytes, and returns n.
#pragma once

constexpr const char* kFpgaDownloadDevice = "/dev/orb_fpga0";
constexpr const char* kFpgaImageFile = "/orbapp/bin/orb_7710_top.bin";
constexpr unsigned kFpgaRecordPayload = 254;
constexpr long kFpgaImageMaxSize = 260000;

// Drives the FPGA reset line (GPIO 74): non-zero sets it, 0 clears it.
int ResetFPGA(int set);
// Opens the download device read/write. 0 or -1.
int OpenFPGA_DL_DEVICE();
// Closes the download device if it is open.
void CloseFPGA_DL_DEVICE();
// Sends the configuration image and waits for the FPGA to report done
// (GPIO 67). 0 or -1; the device is closed on every path.
int DownloadFPGA();
