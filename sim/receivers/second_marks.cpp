// The second marks of a receiver.
#include "sim/receivers/second_marks.h"

#include <algorithm>

#include "sim/clock/clock_state.h"
#include "sim/world/world.h"

namespace sim {

namespace {

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Where in a second of true time the world's UTC seconds begin.
int64_t EdgePhase() {
  const int64_t phase = -UtcOfTrue(0);
  return phase - FloorDiv(phase, kNsPerSec) * kNsPerSec;
}

// The first edge at or after a true instant.
int64_t EdgeFrom(int64_t true_ns) { return EdgeAt(true_ns - 1) + 1; }

bool Receiving(const ReceiverSettings& settings) {
  ReceiverType type = TypeOf(settings);
  return type == ReceiverType::kDcf77 || type == ReceiverType::kGps;
}

int64_t OwnDelay(const ReceiverSettings& settings) {
  return TypeOf(settings) == ReceiverType::kDcf77 ? kDcf77DelayNs : kGpsDelayNs;
}

int64_t FirstEdge(const ReceiverSettings& settings) { return EdgeFrom(settings.start_ns); }

// Edges lost to the outage: [*first, *last]; empty when last < first.
void OutageEdges(const ReceiverSettings& settings, int64_t* first, int64_t* last) {
  *first = EdgeFrom(settings.outage_from_ns);
  *last = EdgeFrom(settings.outage_to_ns) - 1;
  if (settings.outage_from_ns >= settings.outage_to_ns) *last = *first - 1;
}

// The last edge whose mark time has come at true_ns, received or not.
// Marks may come early too (|delay| < 0.5 s), so the next edge is looked at.
int64_t LastEdgeDue(const ReceiverSettings& settings, int input, int64_t true_ns) {
  int64_t edge = EdgeAt(true_ns) + 1;
  while (MarkArrival(settings, input, edge) > true_ns) --edge;
  return edge;
}

}  // namespace

int64_t EdgeInstant(int64_t edge) { return edge * kNsPerSec + EdgePhase(); }

int64_t EdgeAt(int64_t true_ns) { return FloorDiv(true_ns - EdgePhase(), kNsPerSec); }

int64_t MarkJitter(uint32_t seed, int input, int64_t edge, int64_t rms_ns) {
  if (rms_ns <= 0) return 0;
  uint64_t state = (static_cast<uint64_t>(seed) << 32) ^ static_cast<uint64_t>(input) << 60 ^
                   static_cast<uint64_t>(edge);
  int64_t sum = 0;
  for (int word = 0; word < 3; ++word) {
    state = SplitMix(state);
    for (int part = 0; part < 4; ++part) sum += static_cast<int64_t>((state >> (16 * part)) & 0xFFFF);
  }
  // Twelve uniform numbers of 0..65535: mean 393210, standard deviation about 65536.
  return (sum - 393210) * rms_ns / 65536;
}

int64_t MarkArrival(const ReceiverSettings& settings, int input, int64_t edge) {
  int64_t delay = OwnDelay(settings) + settings.extra_delay_ns +
                  MarkJitter(settings.seed, input, edge, settings.jitter_ns);
  delay = std::max<int64_t>(1 - kMaxMarkDelayNs, std::min(delay, kMaxMarkDelayNs - 1));
  return EdgeInstant(edge) + delay;
}

bool MarkReceived(const ReceiverSettings& settings, int64_t edge) {
  return AllMarksReceived(settings, edge, edge);
}

bool AllMarksReceived(const ReceiverSettings& settings, int64_t first, int64_t last) {
  if (!Receiving(settings) || first < FirstEdge(settings)) return false;
  int64_t lost_first = 0;
  int64_t lost_last = 0;
  OutageEdges(settings, &lost_first, &lost_last);
  return lost_last < lost_first || last < lost_first || first > lost_last;
}

bool LastMark(const ReceiverSettings& settings, int input, int64_t true_ns, int64_t* edge) {
  if (!Receiving(settings)) return false;
  int64_t last = LastEdgeDue(settings, input, true_ns);
  int64_t lost_first = 0;
  int64_t lost_last = 0;
  OutageEdges(settings, &lost_first, &lost_last);
  if (last >= lost_first && last <= lost_last) last = lost_first - 1;
  if (last < FirstEdge(settings)) return false;
  *edge = last;
  return true;
}

int64_t MarksReceived(const ReceiverSettings& settings, int input, int64_t true_ns) {
  if (!Receiving(settings)) return 0;
  const int64_t first = FirstEdge(settings);
  const int64_t last = LastEdgeDue(settings, input, true_ns);
  if (last < first) return 0;
  int64_t lost_first = 0;
  int64_t lost_last = 0;
  OutageEdges(settings, &lost_first, &lost_last);
  const int64_t lost = std::max<int64_t>(0, std::min(last, lost_last) - std::max(first, lost_first) + 1);
  return last - first + 1 - lost;
}

}  // namespace sim
