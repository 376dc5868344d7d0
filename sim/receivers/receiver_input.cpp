// The receivers as the DCF input devices and the FPGA see them.
#include "sim/receivers/receiver_input.h"

#include "sim/board/fpga.h"
#include "sim/clock/clock_state.h"
#include "sim/receivers/partner_input.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/receivers/second_marks.h"
#include "sim/receivers/telegrams.h"
#include "sim/world/world.h"

namespace sim {

namespace {

bool Manual(const ReceiverSettings& settings) { return TypeOf(settings) == ReceiverType::kManual; }
bool Partner(const ReceiverSettings& settings) { return TypeOf(settings) == ReceiverType::kPartner; }

// The partner's pulses are read outside the input's lock: reading them
// takes the partner's records, whose device may be reading this one's.
std::vector<DcfPulse> PartnerPulsesIf(const Board& board, int input, int64_t true_ns, ReceiverSettings* settings) {
  *settings = GetReceiver(board, input);
  // The settings are taken and the lock released before the partner is read; callers compare them
  // again under their own lock.
  return Partner(*settings) ? PartnerPulses(board, *settings, true_ns) : std::vector<DcfPulse>{};
}

// Little-endian, like the other registers: count 40 gives bytes 40, 0, 0, 0.
void PutCount(uint8_t* bytes, uint32_t count) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(count >> (8 * i));
}

// Copies the part of a 4-byte register [reg, reg + 4) that the read covers.
void CopyRegister(size_t reg, const uint8_t (&value)[4], size_t first, uint8_t* data, size_t n) {
  for (size_t i = 0; i < 4; ++i) {
    // Only bytes inside the read are written: register 8 read from 10 with n 4 puts value[2] into
    // data[0] and value[3] into data[1].
    if (reg + i >= first && reg + i < first + n) data[reg + i - first] = value[i];
  }
}

// Two half-open byte ranges overlap: a read of register 12 alone does not cover the count register
// at 8..11.
bool Covers(size_t first, size_t n, size_t from, size_t count) { return first < from + count && from < first + n; }

}  // namespace

int ReceiverRecordAt(const Board& board, int input, int64_t true_ns, uint8_t (&record)[kDcfRecordSize]) {
  ReceiverSettings connected;
  const std::vector<DcfPulse> partner = PartnerPulsesIf(board, input, true_ns, &connected);
  // Stays -1 when the input is manual or the board state cannot be used, since the lambda then
  // never sets it.
  int result = -1;
  WithReceiver(board, input, [&](const ReceiverSettings& settings, ReceiverProgress& progress) {
    if (Manual(settings)) return;
    result = 0;
    if (Partner(settings)) {
      // When the receiver was replaced or switched on anew between PartnerPulsesIf and the lock,
      // the pulses belong to old settings, so nothing is delivered.
      if (!Partner(connected) || settings.start_ns != connected.start_ns) return;  // changed meanwhile
      DcfRecordFields fields;
      int64_t arrival = 0;
      // For the partner, record_edge holds a mark's arrival, and only a minute whose mark arrived
      // later is returned, so each telegram is handed out once.
      if (!PartnerTelegram(board, partner, progress.record_edge, WrittenSeason(board, input), &fields, &arrival)) {
        return;
      }
      EncodeDcfRecord(fields, record);
      progress.record_edge = arrival;
      result = static_cast<int>(kDcfRecordSize);
      return;
    }
    int64_t edge = 0;
    // An edge no newer than the last one read means the telegram was already delivered: result
    // stays 0.
    if (!LatestTelegram(settings, input, true_ns, &edge) || edge <= progress.record_edge) return;
    // The record's system time is the device clock at the mark's arrival, after the receiver's
    // delay, not at the second edge itself.
    const int64_t device_ns = DeviceTimeAtTrue(board, MarkArrival(settings, input, edge));
    EncodeDcfRecord(TelegramRecord(settings, edge, device_ns, WrittenSeason(board, input)), record);
    progress.record_edge = edge;
    result = static_cast<int>(kDcfRecordSize);
  });
  return result;
}

bool ReceiverCounterAt(const Board& board, int input, int64_t true_ns, uint32_t* counter) {
  ReceiverSettings settings;
  const std::vector<DcfPulse> partner = PartnerPulsesIf(board, input, true_ns, &settings);
  // A manual input answers false so the caller serves what was put in.
  if (Manual(settings)) return false;
  *counter = Partner(settings) ? PartnerCounter(settings, partner)
                               : static_cast<uint32_t>(MarksReceived(settings, input, true_ns));
  return true;
}

uint32_t PhaseCount(int64_t device_ns) {
  // FloorDiv keeps the part of the second in [0, 1 s) even for negative device time; 3000001000 ns
  // gives 1000 ns, count 40.
  const int64_t into_second = device_ns - FloorDiv(device_ns, kNsPerSec) * kNsPerSec;
  return static_cast<uint32_t>(into_second / kPhaseTickNs);
}

bool SynchInputAt(const Board& board, int input, int64_t true_ns, bool consume, SynchMeasurement* measurement) {
  ReceiverSettings connected;
  const std::vector<DcfPulse> partner = PartnerPulsesIf(board, input, true_ns, &connected);
  bool modelled = false;
  WithReceiver(board, input, [&](const ReceiverSettings& settings, ReceiverProgress& progress) {
    if (Manual(settings)) return;
    modelled = true;
    *measurement = SynchMeasurement();
    int64_t arrival = 0;
    int64_t edge = 0;
    if (Partner(settings)) {
      if (!PartnerLastMark(partner, &arrival)) return;
      // The arrival stands in as edge, so phase_edge then holds an arrival instant.
      edge = arrival;  // the partner's marks are told apart by their arrival
    } else {
      if (!LastMark(settings, input, true_ns, &edge)) return;
      arrival = MarkArrival(settings, input, edge);
    }
    measurement->count = PhaseCount(DeviceTimeAtTrue(board, arrival));
    // Ready while this mark is newer than the last one consumed; only consume moves phase_edge, so
    // status reads alone leave the bit set.
    measurement->ready = edge > progress.phase_edge;
    if (consume) progress.phase_edge = edge;
  });
  return modelled;
}

void OverlaySynchInputs(const Board& board, size_t first, uint8_t* data, size_t n, int64_t true_ns,
                        bool consume) {
  const size_t count_registers[kReceiverInputs] = {kFpgaSynchIn1Register, kFpgaSynchIn2Register};
  const bool status = Covers(first, n, kFpgaStatusRegister, 1);
  for (int input = 1; input <= kReceiverInputs; ++input) {
    const size_t reg = count_registers[input - 1];
    const bool count = Covers(first, n, reg, 4);
    if (!status && !count) continue;
    SynchMeasurement measurement;
    // Consumes only when the count register is in the read; a manual input is skipped and its
    // bytes stay as read.
    if (!SynchInputAt(board, input, true_ns, consume && count, &measurement)) continue;
    if (status) {
      const uint8_t bit = static_cast<uint8_t>(1u << (input - 1));
      // The status register is covered, so its index relative to first lies within the n bytes.
      uint8_t& byte = data[kFpgaStatusRegister - first];
      // Only this input's bit changes; the other bits keep the value that was read.
      byte = static_cast<uint8_t>(measurement.ready ? (byte | bit) : (byte & ~bit));
    }
    if (count) {
      uint8_t value[4];
      PutCount(value, measurement.count);
      CopyRegister(reg, value, first, data, n);
    }
  }
}

}  // namespace sim
