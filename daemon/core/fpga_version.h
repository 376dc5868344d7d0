// The version of the loaded FPGA configuration, as main reads it once the
// time thread has reset the FPGA (ReadFPGAVersion): the text
// ("350375 1.02.0000": software number, blank, version) and the version
// index. The configuration thread publishes it with the other version texts
// and may run before main has read it, so main sets bFPGAVersionRead after
// filling both; until then readers take an empty text and index 0.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr size_t FPGA_VERSION_TEXT_SIZE = 30;

extern char szVersionFPGA[FPGA_VERSION_TEXT_SIZE];
extern uint8_t byFPGAVersionIdx;
extern std::atomic<bool> bFPGAVersionRead;
