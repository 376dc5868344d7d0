// The receivers' settings in the board state.
#include "sim/receivers/receiver_settings.h"

#include "sim/board/board_state.h"
#include "sim/clock/clock_state.h"

namespace sim {

namespace {

constexpr const char* kReceiversFile = "receivers.state";

struct InputRecord {
  ReceiverSettings settings;
  ReceiverProgress progress;
};

struct ReceiversState {
  // Stays 0 until InitialiseFresh fills in the factory receivers.
  uint32_t initialised = 0;
  uint32_t reserved = 0;
  InputRecord input[kReceiverInputs];
};

// The receivers of a root that never had settings: the factory's DCF77
// receiver on input 2, switched on at the first look at it.
void InitialiseFresh(ReceiversState& state) {
  // Every locked access calls this, so whichever access comes first switches the factory receivers
  // on at its own true time.
  if (state.initialised != 0) return;
  state.initialised = 1;
  const int64_t now = TrueNow();
  // Input 1 starts off and input 2 with a DCF77 receiver, both with empty progress.
  state.input[kPartnerInput - 1] = InputRecord{DefaultReceiver(ReceiverType::kNone, now), {}};
  state.input[kReceiverInput - 1] = InputRecord{DefaultReceiver(ReceiverType::kDcf77, now), {}};
}

bool ValidInput(int input) { return input >= 1 && input <= kReceiverInputs; }

bool Allowed(int input, const ReceiverSettings& settings) {
  // The settings hold raw bytes, so type and leap fault values outside the enums are rejected
  // here.
  if (settings.type > static_cast<uint8_t>(ReceiverType::kPartner)) return false;
  if (settings.leap_fault > static_cast<uint8_t>(LeapFault::kSuppress)) return false;
  // Jitter and extra delay are each bounded by kMaxMarkDelayNs.
  if (settings.jitter_ns < 0 || settings.jitter_ns > kMaxMarkDelayNs) return false;
  if (settings.extra_delay_ns < 0 || settings.extra_delay_ns > kMaxMarkDelayNs) return false;
  const ReceiverType type = TypeOf(settings);
  // None and manual are accepted on either input.
  if (type == ReceiverType::kNone || type == ReceiverType::kManual) return true;
  // Partner only on input 1, DCF77 and GPS only on input 2: GPS on input 1 gives true == false, so
  // it is refused.
  return (input == kPartnerInput) == (type == ReceiverType::kPartner);
}

struct Name {
  const char* text;
  uint8_t value;
};
// The values match the ReceiverType numbering; lookups search linearly.
const Name kTypeNames[] = {{"none", 0}, {"dcf77", 1}, {"gps", 2}, {"manual", 3}, {"partner", 4}};
const Name kLeapNames[] = {{"normal", 0}, {"announce", 1}, {"suppress", 2}};

template <size_t N>
const char* NameOf(const Name (&names)[N], uint8_t value) {
  for (const Name& name : names) {
    if (name.value == value) return name.text;
  }
  // A value with no name, such as a corrupt type byte, shows as "?".
  return "?";
}

template <size_t N>
bool ValueOf(const Name (&names)[N], const std::string& text, uint8_t* value) {
  for (const Name& name : names) {
    // Exact, case-sensitive match; the output is left untouched when nothing matches.
    if (text == name.text) {
      *value = name.value;
      return true;
    }
  }
  return false;
}

}  // namespace

ReceiverSettings DefaultReceiver(ReceiverType type, int64_t start_ns) {
  ReceiverSettings settings;
  settings.type = static_cast<uint8_t>(type);
  settings.start_ns = start_ns;
  // Only the type's own defaults are set; the other fields keep theirs, so there is no outage
  // (from == to == 0) and seed is 1.
  if (type == ReceiverType::kDcf77) settings.jitter_ns = kDcf77JitterNs;
  if (type == ReceiverType::kGps) {
    settings.jitter_ns = kGpsJitterNs;
    settings.satellites = kGpsSatellites;
  }
  if (type == ReceiverType::kPartner) settings.extra_delay_ns = kPartnerCableNs;
  return settings;
}

ReceiverType TypeOf(const ReceiverSettings& settings) {
  // No range check: stored types went through Allowed or InitialiseFresh.
  return static_cast<ReceiverType>(settings.type);
}

bool InOutage(const ReceiverSettings& settings, int64_t true_ns) {
  // Half-open; from >= to is an empty interval, so never in outage.
  return true_ns >= settings.outage_from_ns && true_ns < settings.outage_to_ns;
}

bool WithReceiver(const Board& board, int input,
                  const std::function<void(const ReceiverSettings&, ReceiverProgress&)>& use) {
  // An invalid input touches no state; GetReceiver then returns default settings, type none.
  if (!ValidInput(input)) return false;
  LockedState<ReceiversState> state(board, kReceiversFile);
  if (!state.ok()) return false;
  InitialiseFresh(*state);
  InputRecord& record = state->input[input - 1];
  // The lock is held while `use` runs, so its progress changes are written with the record.
  use(record.settings, record.progress);
  return true;
}

ReceiverSettings GetReceiver(const Board& board, int input) {
  ReceiverSettings settings;
  WithReceiver(board, input, [&settings](const ReceiverSettings& s, ReceiverProgress&) { settings = s; });
  return settings;
}

int SetReceiver(const Board& board, int input, const ReceiverSettings& settings) {
  if (!ValidInput(input) || !Allowed(input, settings)) return -1;
  LockedState<ReceiversState> state(board, kReceiversFile);
  if (!state.ok()) return -1;
  InitialiseFresh(*state);
  // The progress is reset to INT64_MIN, so the new receiver's records and phase counts are all new
  // to the readers.
  state->input[input - 1] = InputRecord{settings, {}};
  return 0;
}

int ChangeReceiver(const Board& board, int input, const std::function<void(ReceiverSettings&)>& change) {
  if (!ValidInput(input)) return -1;
  LockedState<ReceiversState> state(board, kReceiversFile);
  if (!state.ok()) return -1;
  InitialiseFresh(*state);
  // A copy is changed and stored only if Allowed, so a rejected change leaves the stored settings
  // as they were.
  ReceiverSettings changed = state->input[input - 1].settings;
  change(changed);
  if (!Allowed(input, changed)) return -1;
  // Only the settings are replaced; the progress stays, so nothing already read is delivered
  // again.
  state->input[input - 1].settings = changed;
  return 0;
}

void TakeOverInput(const Board& board, int input) {
  // Manual is accepted on either input, so this fails only for an invalid input or unusable state;
  // the result is ignored.
  ChangeReceiver(board, input,
                 [](ReceiverSettings& s) { s.type = static_cast<uint8_t>(ReceiverType::kManual); });
}

const char* ReceiverTypeName(ReceiverType type) { return NameOf(kTypeNames, static_cast<uint8_t>(type)); }

bool ParseReceiverType(const std::string& text, ReceiverType* type) {
  uint8_t value = 0;
  if (!ValueOf(kTypeNames, text, &value)) return false;
  *type = static_cast<ReceiverType>(value);
  return true;
}

const char* LeapFaultName(LeapFault fault) { return NameOf(kLeapNames, static_cast<uint8_t>(fault)); }

bool ParseLeapFault(const std::string& text, LeapFault* fault) {
  uint8_t value = 0;
  if (!ValueOf(kLeapNames, text, &value)) return false;
  *fault = static_cast<LeapFault>(value);
  return true;
}

}  // namespace sim
