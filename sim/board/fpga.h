// The FPGA's register file on the I2C bus (address 0x14): 16-bit register
// addresses sent high byte first, then data; consecutive registers with each
// byte. The FPGA answers only while it is configured (after a complete, valid
// download of its image through "/dev/orb_fpga0").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sim/board/board.h"
#include "sim/board/i2c_bus.h"

namespace sim {

constexpr uint16_t kFpgaAddress = 0x14;
constexpr size_t kFpgaRegisterCount = 256;  // registers 0..255; others refuse
constexpr size_t kFpgaVersionSize = 10;
constexpr uint16_t kFpgaStatusRegister = 1;
constexpr uint16_t kFpgaAdjustIntervalRegister = 4;
constexpr uint16_t kFpgaSynchIn1Register = 8;
constexpr uint16_t kFpgaSynchIn2Register = 12;
constexpr uint16_t kFpgaOscillatorRegister = 16;
constexpr uint16_t kFpgaTc1ModeRegister = 33;      // bit 4: frequency output on
constexpr uint16_t kFpgaTc1LengthRegister = 36;    // pulse length, ms (16-bit)
constexpr uint16_t kFpgaTc1PositionRegister = 40;  // pulse position, ms (16-bit)
constexpr uint16_t kFpgaTc1DividerRegister = 46;   // 20 MHz / frequency (32-bit)
constexpr uint16_t kFpgaMainDcfRegister = 144;     // pulse length, ms (16-bit)
constexpr uint16_t kFpgaOpticalDcfRegister = 146;  // pulse length, ms (16-bit)
constexpr uint8_t kFpgaTc1FrequencyBit = 0x10;
constexpr uint16_t kFpgaVersionRegister = 240;
constexpr uint8_t kDefaultPcbVersion = 2;

using FpgaVersionBlock = std::array<uint8_t, kFpgaVersionSize>;

struct FpgaInfo {
  bool configured = false;
  uint8_t pcb_version = 0;
  uint8_t ready_bits = 0;  // bit 0: measurement ready on input 1, bit 1: input 2
  FpgaVersionBlock version{};
  std::array<uint8_t, kFpgaRegisterCount> registers{};  // as a read returns them
};
FpgaInfo ReadFpga(const Board& board);

// Board-side settings of what the FPGA reports in its status register. The
// synchronisation inputs follow their receivers (sim/receivers/); setting
// their ready bits or counts here takes them over from the receivers.
void SetFpgaPcbVersion(const Board& board, uint8_t pcb_version);
void SetFpgaReadyBits(const Board& board, uint8_t bits);
// Sets registers from the board side (measurement results such as the phase
// counts at 8 and 12), little-endian like the programs' values. 0 or -1 when
// the range leaves the register file.
int SetFpgaRegisters(const Board& board, uint16_t first, const uint8_t* data, size_t n);

// The values the programs wrote for the time base: adjust interval (register
// 4, signed 32-bit) and oscillator control word (register 16, 16-bit).
int32_t FpgaAdjustInterval(const Board& board);
uint16_t FpgaOscillatorValue(const Board& board);

// The output registers in force at a second mark (fpga_outputs.h).
struct FpgaOutputRegisters {
  uint16_t main_ms = 0;
  uint16_t optical_ms = 0;
  uint16_t tc1_length_ms = 0;
  uint16_t tc1_position_ms = 0;
  uint8_t tc1_mode = 0;
  uint32_t tc1_divider = 0;
};
// Takes the output registers for a second mark: the pulses are one shot, so
// the FPGA clears the three pulse lengths (144, 146, 36) as it emits them;
// position, mode and divider stay. False (nothing taken) while the FPGA is
// not configured.
bool LatchFpgaOutputs(const Board& board, FpgaOutputRegisters* regs);
bool FpgaConfigured(const Board& board);
// Whether registers first .. first + n - 1 include an output register.
bool CoversFpgaOutputs(size_t first, size_t n);

// The reset line (gpio74) raised: the registers return to 0, the
// configuration stays.
void ResetFpgaRegisters(const Board& board);
// A download begins: the FPGA loses its configuration and lowers its done line
// (gpio67).
void UnconfigureFpga(const Board& board);
// A download completed: configuration with this version block, registers
// cleared, done line (gpio67) raised, event "fpga configured".
void ConfigureFpga(const Board& board, const FpgaVersionBlock& version);

std::unique_ptr<I2cSlave> MakeFpgaSlave(const Board& board);

}  // namespace sim
