// Local time of a zone after its zone file.
#include "tools/seasongen/tz_reference.h"

#include <algorithm>

#include "src/orb_util/utc_calendar.h"

namespace seasongen {

bool TzReference::Init(const TzifData& data, std::string* error) {
  // Keeps a copy; an empty footer means no rule and Init succeeds, so it fails only on a footer
  // that does not parse.
  data_ = data;
  has_rule_ = !data.footer.empty();
  return !has_rule_ || ParsePosixTz(data.footer, &rule_, error);
}

LocalState TzReference::StateAt(int64_t t) const {
  const std::vector<int64_t>& times = data_.times;
  // After the last transition, or with none, the rule decides; t equal to the last transition
  // still uses the table.
  if (has_rule_ && (times.empty() || t > times.back())) return PosixStateAt(rule_, t);
  // upper_bound finds the first transition after t and the one before it applies: times {100,
  // 200}, t = 150 gives type_of[0]; before any transition types[0].
  auto it = std::upper_bound(times.begin(), times.end(), t);
  const TzifType& type =
      it == times.begin() ? data_.types[0] : data_.types[data_.type_of[static_cast<size_t>(it - times.begin() - 1)]];
  return LocalState{type.utoff, type.isdst};
}

std::vector<TzReference::Change> TzReference::ChangesIn(int64_t from, int64_t to) const {
  std::vector<int64_t> candidates;
  for (int64_t t : data_.times) {
    if (t > from && t <= to) candidates.push_back(t);
  }
  if (has_rule_ && rule_.has_dst) {
    // Rule switches count only after the last transition; the years reach one beyond each end so
    // that switches near New Year at any offset are included.
    int64_t rule_from = data_.times.empty() ? from : std::max(from, data_.times.back());
    for (int64_t y = UtcYearOf(rule_from) - 1; y <= UtcYearOf(to) + 1; ++y) {
      int64_t start = 0, end = 0;
      PosixSwitches(rule_, y, &start, &end);
      for (int64_t t : {start, end}) {
        if (t > rule_from && t > from && t <= to) candidates.push_back(t);
      }
    }
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  std::vector<Change> changes;
  LocalState current = StateAt(from);
  // Candidates that leave the state unchanged are dropped, so transitions between equal types
  // produce no change.
  for (int64_t t : candidates) {
    LocalState s = StateAt(t);
    if (s != current) changes.push_back(Change{t, s});
    current = s;
  }
  return changes;
}

}  // namespace seasongen
