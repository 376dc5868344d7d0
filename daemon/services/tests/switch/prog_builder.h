// Builds switching program files for the tests: date lists per channel,
// command lists per program, one record per table entry and per node, each
// with its checksum, and the end record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/services/program_file.h"
#include "daemon/services/program_record.h"

namespace switchtest {

struct DateNode {
  uint8_t year, month, day, program;
};
struct CommandNode {
  uint8_t hour, minute, mask, value;
};

constexpr uint8_t kEvery = PROG_ANY;
constexpr uint8_t kMonFri = 0x1F;
constexpr uint8_t kAllWeek = 0x7F;

inline std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  return EncodeProgRecord(type, address, data);
}

class ProgBuilder {
 public:
  // The channel's list of date nodes.
  ProgBuilder& Dates(int channel, const std::vector<DateNode>& nodes) {
    Entry(PROG_REC_CHANNELS, channel, List(nodes.size(), [&](size_t i) {
            return std::vector<uint8_t>{nodes[i].year, nodes[i].month, nodes[i].day, nodes[i].program};
          }));
    return *this;
  }
  // The program's list of command nodes.
  ProgBuilder& Commands(int program, const std::vector<CommandNode>& nodes) {
    Entry(PROG_REC_PROGRAMS, program, List(nodes.size(), [&](size_t i) {
            return std::vector<uint8_t>{nodes[i].hour, nodes[i].minute, nodes[i].mask, nodes[i].value};
          }));
    return *this;
  }
  // One program on every day for the channel.
  ProgBuilder& Always(int channel, int program) {
    return Dates(channel, {{kEvery, kEvery, kEvery, static_cast<uint8_t>(program)}});
  }
  // A node written as it stands (next index and payload).
  ProgBuilder& RawNode(uint16_t index, uint16_t next, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> node(4 + payload.size(), 0);
    node[2] = static_cast<uint8_t>(next >> 8);
    node[3] = static_cast<uint8_t>(next & 0xFF);
    for (size_t i = 0; i < payload.size(); ++i) node[4 + i] = payload[i];
    records_.push_back(Record(PROG_REC_NODES, index, node));
    return *this;
  }
  // A table entry pointing at a node index as it stands.
  ProgBuilder& RawEntry(uint8_t type, int number, uint16_t first) {
    Entry(type, number, first);
    return *this;
  }
  ProgBuilder& Add(const std::string& record) {
    records_.push_back(record);
    return *this;
  }

  // Records: a header first, the end record last.
  std::vector<std::string> Records() const {
    std::vector<uint8_t> header{0, 1, 1, 2, 3, 4, 5, 0, 2};
    for (char c : std::string("test programs")) header.push_back(static_cast<uint8_t>(c));
    std::vector<std::string> all{Record(PROG_REC_HEADER, 0, header)};
    all.insert(all.end(), records_.begin(), records_.end());
    all.push_back(Record(PROG_REC_END, 0, {}));
    return all;
  }
  std::string Build() const {
    std::string out;
    for (const std::string& r : Records()) out += r;
    return out;
  }

 private:
  template <typename Payload>
  uint16_t List(size_t count, Payload payload) {
    const uint16_t first = count == 0 ? PROG_NO_NODE : next_node_;
    for (size_t i = 0; i < count; ++i) {
      const uint16_t index = next_node_;
      next_node_ = static_cast<uint16_t>(next_node_ + PROG_NODE_LEN);
      RawNode(index, i + 1 < count ? next_node_ : PROG_NO_NODE, payload(i));
    }
    return first;
  }
  void Entry(uint8_t type, int number, uint16_t first) {
    records_.push_back(Record(type, static_cast<uint16_t>((number - 1) * PROG_ENTRY_LEN),
                              {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first & 0xFF), 0, 0, 0, 0}));
  }

  std::vector<std::string> records_;
  uint16_t next_node_ = 0;
};

}  // namespace switchtest
