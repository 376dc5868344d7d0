/*
 * Keeps the FPGA's register file in the board state record kFpgaState and serves it both to the
 * I2C slave and to board-side functions. A write that touches an output register runs inside
 * EmitFpgaMarksThen, so the second marks up to now are recorded with the old values before the new
 * ones land. A write that touches the adjust interval or the oscillator word is followed by
 * SyncClockInputs. Reads compose their bytes: status from the PCB version and ready bits, the
 * version range from the stored block, then the receivers' measurements overlaid by
 * OverlaySynchInputs.
 */
#include "sim/board/fpga.h"

#include <cstring>

#include "sim/board/fpga_outputs.h"
#include "sim/board/gpio.h"
#include "sim/board/board_state.h"
#include "sim/clock/clock_inputs.h"
#include "sim/clock/clock_state.h"
#include "sim/receivers/receiver_input.h"
#include "sim/receivers/receiver_settings.h"

namespace sim {

namespace {

const char kFpgaState[] = "fpga.state";

// The registers array holds the bytes as written; the status and version registers are composed
// from the other fields when read.
struct FpgaState {
  uint8_t configured = 0;
  uint8_t pcb_version = kDefaultPcbVersion;
  uint8_t ready_bits = 0;
  uint8_t reserved = 0;
  uint8_t version[kFpgaVersionSize] = {};
  uint8_t registers[kFpgaRegisterCount] = {};  // as written
};

// What a read of one register returns.
uint8_t RegisterValue(const FpgaState& state, size_t reg) {
  // PCB version in bits 3..7, ready bits in 0..1; PCB version 2 with ready bit 0 set reads as (2
  // << 3) | 1 = 17.
  if (reg == kFpgaStatusRegister) {
    return static_cast<uint8_t>((state.pcb_version << 3) | (state.ready_bits & 0x03));
  }
  if (reg >= kFpgaVersionRegister && reg < kFpgaVersionRegister + kFpgaVersionSize) {
    return state.version[reg - kFpgaVersionRegister];
  }
  // reg must be below kFpgaRegisterCount; every caller checks the range first.
  return state.registers[reg];
}

// True when the half-open ranges [first, first + n) and [reg, reg + width) intersect; first 6, n 2
// against reg 4, width 4 gives 6 < 8 and 4 < 8, so they overlap.
bool Overlaps(size_t first, size_t n, size_t reg, size_t width) { return first < reg + width && reg < first + n; }

uint16_t Le16(const uint8_t* r) { return static_cast<uint16_t>(r[0] | r[1] << 8); }
uint32_t Le32(const uint8_t* r) {
  return static_cast<uint32_t>(r[0]) | static_cast<uint32_t>(r[1]) << 8 | static_cast<uint32_t>(r[2]) << 16 |
         static_cast<uint32_t>(r[3]) << 24;
}

// Whether registers first .. first + n - 1 include what drives the device
// clock: the adjust interval (4..7) or the oscillator control word (16, 17).
bool DrivesClock(size_t first, size_t n) {
  return Overlaps(first, n, kFpgaAdjustIntervalRegister, 4) || Overlaps(first, n, kFpgaOscillatorRegister, 2);
}

// Writes skip these registers silently, but the skipped bytes still count toward the range and
// toward the new pointer.
bool IsReadOnly(size_t reg) {
  return reg == kFpgaStatusRegister ||
         (reg >= kFpgaVersionRegister && reg < kFpgaVersionRegister + kFpgaVersionSize);
}

// Each slave keeps its own pointer_, which a write sets to the register after the last one written
// and which each read advances.
class FpgaSlave : public I2cSlave {
 public:
  explicit FpgaSlave(const Board& board) : board_(board) {}

  bool Write(const uint8_t* data, size_t n) override {
    // The first two bytes are the register address, high byte first: bytes 0x00 0x10 0xAB write
    // 0xAB to register 16. Writes shorter than two bytes get reg 0 and count 0, and Apply decides
    // their fate.
    const size_t reg = n >= 2 ? (static_cast<size_t>(data[0]) << 8) | data[1] : 0;
    const size_t count = n >= 2 ? n - 2 : 0;
    bool written = false;
    // The marks before the write go out with the values in force until now.
    if (CoversFpgaOutputs(reg, count)) {
      EmitFpgaMarksThen(board_, TrueNow(), [&] { written = Apply(data, n, reg, count); });
    } else {
      written = Apply(data, n, reg, count);
    }
    if (!written) return false;
    // The clock inputs are synced only after a write that succeeded.
    if (DrivesClock(reg, count)) SyncClockInputs(board_);
    return true;
  }

  bool Read(uint8_t* data, size_t n) override {
    // Emitting latches the outputs and clears the pulse lengths, so it must run before the state
    // is read; otherwise the read would return lengths that a due mark has already consumed.
    if (pointer_ + n <= kFpgaRegisterCount && CoversFpgaOutputs(pointer_, n)) {
      EmitFpgaMarks(board_);  // a read sees what the marks took
    }
    LockedState<FpgaState> state(board_, kFpgaState, StateRecord::Mode::kRead);
    if (!state.ok() || !state->configured) return false;
    // A read that runs past register 255 fails without moving the pointer.
    if (pointer_ + n > kFpgaRegisterCount) return false;
    for (size_t i = 0; i < n; ++i) data[i] = RegisterValue(*state, pointer_ + i);
    OverlaySynchInputs(board_, pointer_, data, n, TrueNow(), true);  // the receivers' measurements
    pointer_ += n;
    return true;
  }

 private:
  // A zero-length write succeeds only while the FPGA is configured, and it changes nothing. The
  // range is checked before any byte is stored, so a write that fails stores nothing.
  bool Apply(const uint8_t* data, size_t n, size_t reg, size_t count) {
    LockedState<FpgaState> state(board_, kFpgaState);
    if (!state.ok() || !state->configured) return false;
    if (n == 0) return true;  // address probe
    if (n < 2) return false;
    if (reg + count > kFpgaRegisterCount) return false;
    for (size_t i = 0; i < count; ++i) {
      if (!IsReadOnly(reg + i)) state->registers[reg + i] = data[2 + i];
    }
    pointer_ = reg + count;
    return true;
  }

  // Board is held by value, so the slave does not depend on the caller's object.
  Board board_;
  size_t pointer_ = 0;
};

}  // namespace

// Takes a snapshot through ReadState, without the write lock the I2C path holds, and emits no
// marks first.
FpgaInfo ReadFpga(const Board& board) {
  FpgaState state = ReadState<FpgaState>(board, kFpgaState);
  FpgaInfo info;
  info.configured = state.configured != 0;
  info.pcb_version = state.pcb_version;
  info.ready_bits = state.ready_bits;
  std::memcpy(info.version.data(), state.version, kFpgaVersionSize);
  for (size_t reg = 0; reg < kFpgaRegisterCount; ++reg) info.registers[reg] = RegisterValue(state, reg);
  OverlaySynchInputs(board, 0, info.registers.data(), kFpgaRegisterCount, TrueNow(), false);
  return info;
}

void SetFpgaPcbVersion(const Board& board, uint8_t pcb_version) {
  LockedState<FpgaState> state(board, kFpgaState);
  // Five bits, because the status register has bits 3..7 for it: 0x25 is stored as 5.
  state->pcb_version = pcb_version & 0x1F;
}

void SetFpgaReadyBits(const Board& board, uint8_t bits) {
  // Both inputs are taken over from their receivers before the bits are stored, so the receivers
  // do not override them.
  for (int input = 1; input <= kReceiverInputs; ++input) TakeOverInput(board, input);
  LockedState<FpgaState> state(board, kFpgaState);
  state->ready_bits = bits & 0x03;
}

// Unlike the I2C write, this neither checks that the FPGA is configured nor skips the read-only
// registers.
int SetFpgaRegisters(const Board& board, uint16_t first, const uint8_t* data, size_t n) {
  // For example, first 250 with n 8 reaches 258, beyond the 256 registers, and is refused before
  // anything changes.
  if (first + n > kFpgaRegisterCount) return -1;
  // Each synchronisation input spans four registers (8..11 and 12..15); touching any one of them
  // takes that input over.
  if (first < kFpgaSynchIn1Register + 4 && kFpgaSynchIn1Register < first + n) TakeOverInput(board, 1);
  if (first < kFpgaSynchIn2Register + 4 && kFpgaSynchIn2Register < first + n) TakeOverInput(board, 2);
  bool stored = false;
  auto store = [&] {
    LockedState<FpgaState> state(board, kFpgaState);
    if (!state.ok()) return;
    std::memcpy(state->registers + first, data, n);
    stored = true;
  };
  if (CoversFpgaOutputs(first, n)) {
    EmitFpgaMarksThen(board, TrueNow(), store);
  } else {
    store();
  }
  // stored stays false when the state lock could not be taken.
  if (!stored) return -1;
  if (DrivesClock(first, n)) SyncClockInputs(board);
  return 0;
}

// The caller is the mark catch-up in fpga_outputs.cpp. The values are read before the lengths are
// cleared, so this mark carries them and later marks see 0.
bool LatchFpgaOutputs(const Board& board, FpgaOutputRegisters* regs) {
  LockedState<FpgaState> state(board, kFpgaState);
  if (!state.ok() || !state->configured) return false;
  uint8_t* r = state->registers;
  regs->main_ms = Le16(r + kFpgaMainDcfRegister);
  regs->optical_ms = Le16(r + kFpgaOpticalDcfRegister);
  regs->tc1_length_ms = Le16(r + kFpgaTc1LengthRegister);
  regs->tc1_position_ms = Le16(r + kFpgaTc1PositionRegister);
  regs->tc1_mode = r[kFpgaTc1ModeRegister];
  regs->tc1_divider = Le32(r + kFpgaTc1DividerRegister);
  // Both bytes of each 16-bit length are cleared; position, mode and divider are left alone.
  for (uint16_t length : {kFpgaMainDcfRegister, kFpgaOpticalDcfRegister, kFpgaTc1LengthRegister}) {
    r[length] = 0;
    r[length + 1] = 0;
  }
  return true;
}

bool FpgaConfigured(const Board& board) { return ReadState<FpgaState>(board, kFpgaState).configured != 0; }

// The output ranges are registers 33..49 (33 plus a width of 46 + 4 - 33 = 17) and 144..147 (both
// DCF lengths).
bool CoversFpgaOutputs(size_t first, size_t n) {
  return Overlaps(first, n, kFpgaTc1ModeRegister, kFpgaTc1DividerRegister + 4 - kFpgaTc1ModeRegister) ||
         Overlaps(first, n, kFpgaMainDcfRegister, kFpgaOpticalDcfRegister + 2 - kFpgaMainDcfRegister);
}

int32_t FpgaAdjustInterval(const Board& board) {
  FpgaState state = ReadState<FpgaState>(board, kFpgaState);
  const uint8_t* r = state.registers + kFpgaAdjustIntervalRegister;
  // Signed, so bytes FF FF FF FF give -1.
  return static_cast<int32_t>(static_cast<uint32_t>(r[0]) | static_cast<uint32_t>(r[1]) << 8 |
                              static_cast<uint32_t>(r[2]) << 16 | static_cast<uint32_t>(r[3]) << 24);
}

uint16_t FpgaOscillatorValue(const Board& board) {
  FpgaState state = ReadState<FpgaState>(board, kFpgaState);
  const uint8_t* r = state.registers + kFpgaOscillatorRegister;
  return static_cast<uint16_t>(r[0] | r[1] << 8);
}

// The configuration flag and the version block survive. The clock inputs are resynced because the
// adjust interval and the oscillator word are now 0.
void ResetFpgaRegisters(const Board& board) {
  EmitFpgaMarksThen(board, TrueNow(), [&] {
    LockedState<FpgaState> state(board, kFpgaState);
    std::memset(state->registers, 0, sizeof(state->registers));
  });
  SyncClockInputs(board);
}

void UnconfigureFpga(const Board& board) {
  // Marks up to now still go out as configured; after the flag drops, CatchUp records none.
  EmitFpgaMarksThen(board, TrueNow(), [&] {
    LockedState<FpgaState> state(board, kFpgaState);
    state->configured = 0;
  });
  SetGpioLevel(board, kGpioFpgaDone, 0);
}

void ConfigureFpga(const Board& board, const FpgaVersionBlock& version) {
  // Flag, version and cleared registers change under one lock, inside the emission, before the
  // clock sync and the done line.
  EmitFpgaMarksThen(board, TrueNow(), [&] {
    LockedState<FpgaState> state(board, kFpgaState);
    state->configured = 1;
    std::memcpy(state->version, version.data(), kFpgaVersionSize);
    std::memset(state->registers, 0, sizeof(state->registers));
  });
  SyncClockInputs(board);
  SetGpioLevel(board, kGpioFpgaDone, 1);
  board.Event("fpga configured");
}

// Every call gives a fresh slave whose register pointer starts at 0.
std::unique_ptr<I2cSlave> MakeFpgaSlave(const Board& board) {
  return std::make_unique<FpgaSlave>(board);
}

}  // namespace sim
