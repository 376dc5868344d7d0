// The status query: the daemon's system variables, then every association
// in the order of its identifier, the system peer into entry 0.
#include "src/ntpq/ntp_data.h"

#include <algorithm>
#include <cstring>

#include "src/ntpq/ntp_query.h"
#include "src/ntpq/ntp_values.h"

namespace ntpq {
namespace {

// The variables the query knows, by kind.
enum VariableKind {
  kUnknown = 0,
  kOffset = 1,
  kFrequency = 2,
  kJitter = 3,
  kStability = 4,
  kStratum = 5,
  kSrcAdr = 6,
  kRefId = 7,
  kVersion = 8,
  kDelay = 9,
  kReach = 10,
  kLeap = 11,
};

struct KindName {
  const char* name;
  VariableKind kind;
};

constexpr KindName kKinds[] = {
    {"offset", kOffset}, {"frequency", kFrequency}, {"jitter", kJitter}, {"stability", kStability},
    {"stratum", kStratum}, {"srcadr", kSrcAdr}, {"refid", kRefId}, {"version", kVersion},
    {"delay", kDelay}, {"reach", kReach}, {"leap", kLeap},
};

constexpr int32_t kMaxStratum = 16;
// The version text starts at the seventh character of the value as sent
// (after `"ntpd ` of a quoted one).
constexpr size_t kVersionSkip = 6;
constexpr size_t kVersionMax = 40;

VariableKind KindOf(const std::string& name) {
  for (const KindName& k : kKinds) {
    if (name == k.name) return k.kind;
  }
  return kUnknown;
}

void StoreStratum(const std::string& value, int32_t* stratum) {
  uint32_t number = 0;
  if (ParseUnsigned(value, &number)) *stratum = static_cast<int32_t>(std::min<uint32_t>(number, kMaxStratum));
}

void StoreVersion(const Variable& var, char* out) {
  // The opening quote counts as the first character of a quoted value.
  const size_t skip = var.quoted ? kVersionSkip - 1 : kVersionSkip;
  std::string text = var.value.size() > skip ? var.value.substr(skip, kVersionMax) : std::string();
  text = text.substr(0, std::min(text.find('\0'), kVersionMax));
  std::memcpy(out, text.c_str(), text.size() + 1);
}

void StoreSystem(const std::vector<Variable>& vars, tstNTPData* data) {
  for (const Variable& var : vars) {
    uint32_t number = 0;
    switch (KindOf(var.name)) {
      case kFrequency: ParseThousandths(var.value, &data->lFrequency); break;
      case kStability: ParseThousandths(var.value, &data->lStability); break;
      case kStratum: StoreStratum(var.value, &data->lStratum); break;
      case kVersion: StoreVersion(var, data->szVersion); break;
      case kLeap:
        if (ParseUnsigned(var.value, &number)) data->byLeap = static_cast<uint8_t>(std::min<uint32_t>(number, 255));
        break;
      default: break;
    }
  }
}

void StoreAssociation(const std::vector<Variable>& vars, tstNTPAssoc* entry) {
  for (const Variable& var : vars) {
    uint32_t number = 0;
    switch (KindOf(var.name)) {
      case kOffset: ParseThousandths(var.value, &entry->lOffsetUs); break;
      case kJitter: ParseThousandths(var.value, &entry->lJitterUs); break;
      case kDelay: ParseThousandths(var.value, &entry->lDelayUs); break;
      case kStratum: StoreStratum(var.value, &entry->lStratum); break;
      case kReach:
        // The register is 8 bits; a larger number is kept as far as it fits.
        if (ParseUnsigned(var.value, &number)) {
          entry->lReach = static_cast<int32_t>(std::min<uint32_t>(number, 0x7FFFFFFF));
        }
        break;
      case kSrcAdr: entry->ulSrcAdr = ParseAddress(var.value); break;
      case kRefId: entry->ulRefId = ParseAddress(var.value); break;
      default: break;
    }
  }
}

// The selection code of an association status: bits 8 to 10 through
// " x.-+#*o", for control message versions below 2 bits 8 and 9 through
// " .+*". NTP_SEL_NONE for the codes that are not stored.
int32_t SelectionOf(uint16_t status, int version) {
  static constexpr int32_t kCodes[8] = {
      NTP_SEL_REJECTED,  NTP_SEL_FALSETICKER, NTP_SEL_NONE,    NTP_SEL_NONE,  // ' ', 'x', '.', '-'
      NTP_SEL_CANDIDATE, NTP_SEL_BACKUP,      NTP_SEL_SYSPEER, NTP_SEL_NONE,  // '+', '#', '*', 'o'
  };
  static constexpr int32_t kOldCodes[4] = {NTP_SEL_REJECTED, NTP_SEL_NONE, NTP_SEL_CANDIDATE,
                                           NTP_SEL_SYSPEER};  // ' ', '.', '+', '*'
  if (version < 2) return kOldCodes[(status >> 8) & 0x3u];
  return kCodes[(status >> 8) & 0x7u];
}

// The entry an association of this selection goes into, or null.
tstNTPAssoc* EntryFor(int32_t selection, tstNTPData* data, int* next_other) {
  if (selection == NTP_SEL_NONE) return nullptr;
  if (selection == NTP_SEL_SYSPEER && data->astAssoc[0].lSelection == NTP_SEL_NONE) return &data->astAssoc[0];
  if (*next_other >= NTP_MAX_ASSOC) return nullptr;
  return &data->astAssoc[(*next_other)++];
}

}  // namespace

void StoreSystemVariables(const std::string& text, tstNTPData* data) { StoreSystem(ParseVariables(text), data); }

void StoreAssociationVariables(const std::string& text, tstNTPAssoc* entry) {
  StoreAssociation(ParseVariables(text), entry);
}

void ClearNTPData(tstNTPData* data) {
  std::memset(data, 0, sizeof *data);
  for (tstNTPAssoc& entry : data->astAssoc) entry.lStratum = kMaxStratum;
}

int QueryNTPData(ControlClient& client, tstNTPData* data) {
  ClearNTPData(data);

  std::string text;
  if (client.ReadVariables(0, &text) != 0) return 0;
  StoreSystemVariables(text, data);
  data->lValid = 1;

  std::vector<AssocStatus> list;
  int version = kRequestVersion;
  if (client.ReadStatus(&list, &version) != 0) return 0;
  std::stable_sort(list.begin(), list.end(),
                   [](const AssocStatus& a, const AssocStatus& b) { return a.id < b.id; });

  int next_other = 1;
  for (const AssocStatus& assoc : list) {
    if (client.ReadVariables(assoc.id, &text) != 0) return 0;
    const int32_t selection = SelectionOf(assoc.status, version);
    tstNTPAssoc* entry = EntryFor(selection, data, &next_other);
    if (entry == nullptr) continue;
    entry->lSelection = selection;
    StoreAssociationVariables(text, entry);
  }
  return 1;
}

}  // namespace ntpq

int GetNTPData(tstNTPData* data) {
  ntpq::ClearNTPData(data);
  ntpq::ControlClient client;
  if (!client.Open("127.0.0.1", "ntp")) return 0;
  return ntpq::QueryNTPData(client, data);
}
