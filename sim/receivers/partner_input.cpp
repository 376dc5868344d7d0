// The redundancy partner's signal on DCF input 1.
#include "sim/receivers/partner_input.h"

#include "sim/clock/clock_state.h"
#include "sim/receivers/civil_time.h"
#include "sim/root/file_util.h"
#include "sim/world/world.h"

namespace sim {

namespace {

constexpr int64_t kNsPerMs = 1000000;
// Marks looked at: more than two minutes, so that the last whole minute
// and the mark that ends it are among them.
constexpr size_t kMarksLookedAt = 200;

// The pulse that ends a minute: the first to start half a second or less
// before the minute's own length after its first pulse.
const DcfPulse* EndingMark(const std::vector<DcfPulse>& pulses, const DcfMinute& minute) {
  const int64_t expected = minute.start_ns + minute.seconds * kNsPerSec - kNsPerSec / 2;
  for (const DcfPulse& pulse : pulses) {
    if (pulse.start_ns >= expected) return &pulse;
  }
  return nullptr;
}

// Bits 17/18 may both be 0: the sender's main output is off.
bool Readable(const DcfMinute& minute) {
  return minute.complete && minute.faults.empty() && minute.parity_faults.empty();
}

}  // namespace

std::string PartnerRoot(const Board& board) {
  std::string root;
  if (!ReadWholeFile(board.StatePath(kPartnerFile), &root)) return "";
  while (!root.empty() && (root.back() == '\n' || root.back() == ' ')) root.pop_back();
  return root;
}

int SetPartnerRoot(const Board& board, const std::string& root) {
  if (root.empty() || !IsDirectory(root + "/" + kStateDir)) return -1;
  return WriteFileAtomic(board.StatePath(kPartnerFile), root + "\n") ? 0 : -1;
}

std::vector<DcfPulse> PulsesOfMarks(const std::vector<PulseMark>& marks, int64_t delay_ns) {
  std::vector<DcfPulse> pulses;
  for (const PulseMark& mark : marks) {
    if (mark.length_ms == 0) continue;
    DcfPulse pulse;
    pulse.start_ns = mark.world_ns + static_cast<int64_t>(mark.position_ms) * kNsPerMs + delay_ns;
    pulse.length_ms = mark.length_ms;
    pulse.label_s = mark.device_s;
    pulses.push_back(pulse);
  }
  return pulses;
}

std::vector<DcfPulse> PartnerPulses(const Board& board, const ReceiverSettings& settings, int64_t true_ns) {
  const std::string root = PartnerRoot(board);
  if (root.empty()) return {};  // the own root too: the output wired back
  const Board partner(root);
  // World instants of the shared world, as true time of this one.
  std::vector<DcfPulse> pulses = PulsesOfMarks(RecordedPulses(partner, FpgaOutput::kOptical, kMarksLookedAt),
                                               settings.extra_delay_ns - WorldPlacement());
  std::vector<DcfPulse> arrived;
  for (const DcfPulse& pulse : pulses) {
    if (pulse.start_ns < settings.start_ns || pulse.start_ns > true_ns || InOutage(settings, pulse.start_ns)) continue;
    arrived.push_back(pulse);
  }
  return arrived;
}

bool PartnerLastMark(const std::vector<DcfPulse>& pulses, int64_t* arrival_ns) {
  if (pulses.empty()) return false;
  *arrival_ns = pulses.back().start_ns;
  return true;
}

uint32_t PartnerCounter(const ReceiverSettings& settings, const std::vector<DcfPulse>& pulses) {
  if (pulses.empty()) return 0;
  return static_cast<uint32_t>(FloorDiv(pulses.back().start_ns - settings.start_ns, kNsPerSec) + 1);
}

bool PartnerTelegram(const Board& board, const std::vector<DcfPulse>& pulses, int64_t after_ns,
                     const SeasonRecord& season, DcfRecordFields* fields, int64_t* arrival_ns) {
  // The newest minute only: an older one is no longer the input's telegram.
  const std::vector<DcfMinute> minutes = DecodeDcfPulses(pulses);
  if (minutes.empty() || !Readable(minutes.back())) return false;
  const DcfMinute& minute = minutes.back();
  const DcfPulse* mark = EndingMark(pulses, minute);
  if (mark == nullptr || mark->start_ns <= after_ns) return false;
  DcfRecordFields record;
  record.system_ns = DeviceTimeAtTrue(board, mark->start_ns);
  record.received_utc_s = UtcSecondsOf(minute.year, minute.month, minute.day, minute.hour, minute.minute, 0) -
                          season.standard_s - (minute.summer ? season.shift_s : 0);
  record.last_good_s = record.received_utc_s;
  record.leap = minute.leap_warning ? 1 : 0;
  *fields = record;
  *arrival_ns = mark->start_ns;
  return true;
}

}  // namespace sim
