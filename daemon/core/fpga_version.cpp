// The version of the loaded FPGA configuration.
#include "daemon/core/fpga_version.h"

char szVersionFPGA[FPGA_VERSION_TEXT_SIZE];
uint8_t byFPGAVersionIdx = 0;
std::atomic<bool> bFPGAVersionRead{false};
