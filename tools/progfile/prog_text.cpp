// Translation of a text description into a switching program file.
#include "tools/progfile/prog_text.h"

#include <map>
#include <sstream>
#include <vector>

#include "daemon/services/program_file.h"
#include "daemon/services/program_record.h"

namespace {

using Node = std::vector<uint8_t>;  // the 4 payload bytes

// The position in this array is the bit Days sets in the mask, so mon is bit 0 and sun is bit 6;
// "daily" sets all seven bits, 0x7F.
constexpr const char* kDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
// Finish cuts the node pool into records of at most this many bytes, each tagged with its byte
// offset in the pool.
constexpr size_t kMaxRecordData = 240;

// std::map keeps channels and programs sorted by number, so table entries come out in ascending
// order whatever order the lines had. The nodes of one number keep the order they were written in.
struct Description {
  std::string title;
  std::map<int, std::vector<Node>> channels;  // channel 1-64 -> date nodes
  std::map<int, std::vector<Node>> programs;  // program 1-99 -> command nodes
};

// Only 1 to 4 plain digits pass, so std::stoi cannot throw and signs are refused. An out-of-range
// number still writes *value before returning false.
bool Number(const std::string& text, int low, int high, int* value) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::stoi(text);
  return *value >= low && *value <= high;
}

// A number or "*" (PROG_ANY).
bool Field(const std::string& text, int low, int high, int* value) {
  if (text == "*") {
    *value = PROG_ANY;
    return true;
  }
  return Number(text, low, high, value);
}

// getline drops an empty last part: "a," gives {"a"}, "," gives {""}, and "" gives no parts and so
// false.
bool Split(const std::string& text, char separator, std::vector<std::string>* parts) {
  std::stringstream in(text);
  std::string part;
  parts->clear();
  while (std::getline(in, part, separator)) parts->push_back(part);
  return !parts->empty();
}

int DayIndex(const std::string& name) {
  for (int i = 0; i < 7; ++i) {
    if (name == kDayNames[i]) return i;
  }
  return -1;
}

// Each comma item is one day or a first-last range: "mon-fri" sets bits 0 to 4, mask 0x1F. A
// reversed range such as "fri-mon", an unknown name or an empty item (DayIndex -1) fails.
bool Days(const std::string& text, int* mask) {
  if (text == "daily") {
    *mask = 0x7F;
    return true;
  }
  std::vector<std::string> items;
  if (!Split(text, ',', &items)) return false;
  *mask = 0;
  for (const std::string& item : items) {
    const size_t dash = item.find('-');
    const int first = DayIndex(item.substr(0, dash));
    const int last = dash == std::string::npos ? first : DayIndex(item.substr(dash + 1));
    if (first < 0 || last < first) return false;
    for (int d = first; d <= last; ++d) *mask |= 1 << d;
  }
  return true;
}

// The year is stored in one byte: 2000-2092 as year-2000, the other allowed years as year-1900.
// For example, 2027 gives 27, 1999 gives 99 and 2100 gives 200. A "*" field stays PROG_ANY, and
// the fourth byte is left 0 for the caller's program number.
bool Date(const std::string& text, Node* node) {
  std::vector<std::string> parts;
  int year = 0, month = 0, day = 0;
  if (!Split(text, '-', &parts) || parts.size() != 3 || !Field(parts[0], 1993, 2154, &year) ||
      !Field(parts[1], 1, 12, &month) || !Field(parts[2], 1, 31, &day)) {
    return false;
  }
  if (year != PROG_ANY) year = year >= 2000 && year <= 2092 ? year - 2000 : year - 1900;
  *node = {static_cast<uint8_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0};
  return true;
}

bool Time(const std::string& text, int* hour, int* minute) {
  std::vector<std::string> parts;
  return Split(text, ':', &parts) && parts.size() == 2 && Field(parts[0], 0, 23, hour) &&
         Field(parts[1], 0, 59, minute);
}

// The action must be the last one or two words, so trailing words fail. For pulse and value the
// number itself becomes the stored value, so "pulse 5" stores 5.
bool Action(const std::vector<std::string>& words, size_t at, int* value) {
  const size_t left = words.size() - at;
  if (left == 1 && words[at] == "on") *value = 129;
  else if (left == 1 && words[at] == "off") *value = 128;
  else if (left == 1 && words[at] == "minute") *value = 60;
  else if (left == 2 && words[at] == "pulse") return Number(words[at + 1], 1, 59, value);
  else if (left == 2 && words[at] == "value") return Number(words[at + 1], 0, 255, value);
  else return false;
  return true;
}

// One line into the description: "" when read, else what is wrong.
std::string ReadLine(const std::string& line, Description* d) {
  std::stringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // A line counts as a comment only when its first word starts with '#'.
  if (words.empty() || words[0][0] == '#') return "";
  if (words[0] == "title") {
    // The title is the raw rest of the line with leading blanks removed, so inner and trailing
    // spaces are kept and count toward the length limit.
    d->title = line.substr(line.find("title") + 5);
    d->title.erase(0, d->title.find_first_not_of(" \t"));
    if (d->title.size() > PROG_HEADER_TEXT_LEN) return "title longer than 40 characters";
    return "";
  }
  int number = 0, program = 0;
  if (words[0] == "channel") {
    if (words.size() < 2 || !Number(words[1], 1, PROG_CHANNELS, &number)) return "channel 1-64 expected";
    // A channel line without a date matches any date through PROG_ANY in all three date bytes.
    // Program 0 is accepted here, although program lines need 1-99.
    Node node{PROG_ANY, PROG_ANY, PROG_ANY, 0};
    size_t at = 2;
    if (words.size() > at && words[at] == "date") {
      if (words.size() <= at + 1 || !Date(words[at + 1], &node)) return "date YEAR-MONTH-DAY expected";
      at += 2;
    }
    // The program clause must end the line exactly, so any extra word is refused.
    if (words.size() != at + 2 || words[at] != "program" || !Number(words[at + 1], 0, PROG_PROGRAMS, &program)) {
      return "\"program 0-99\" expected";
    }
    node[3] = static_cast<uint8_t>(program);
    d->channels[number].push_back(node);
    return "";
  }
  if (words[0] == "program") {
    int mask = 0, hour = 0, minute = 0, value = 0;
    if (words.size() < 5 || !Number(words[1], 1, PROG_PROGRAMS, &number)) return "program 1-99 expected";
    if (!Days(words[2], &mask)) return "days expected (mon-fri, sat,sun, daily)";
    if (!Time(words[3], &hour, &minute)) return "time HH:MM expected";
    if (!Action(words, 4, &value)) return "on, off, minute, pulse 1-59 or value 0-255 expected";
    // A command node holds hour, minute, day mask and action value, in that byte order.
    d->programs[number].push_back(
        {static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(mask), static_cast<uint8_t>(value)});
    return "";
  }
  return "\"title\", \"channel\" or \"program\" expected";
}

// List must run before the Entry that stores its first index, because the index is the pool
// position next_ held when List began. Finish then emits the header, all table entries, the pool
// records and the end record, in that order.
class Writer {
 public:
  // A list of nodes into the pool; the index of its first node.
  bool List(const std::vector<Node>& nodes, uint16_t* first) {
    *first = next_;
    for (size_t i = 0; i < nodes.size(); ++i) {
      // Each node is a prefix of two zero bytes plus a big-endian link, followed by its 4 payload
      // bytes. The link is next_ after the step, where the next node begins; the last node links
      // to PROG_NO_NODE. On overflow, the nodes already pushed stay, and the caller gives up.
      if (next_ + PROG_NODE_LEN > PROG_POOL_LEN) return false;
      next_ = static_cast<uint16_t>(next_ + PROG_NODE_LEN);
      const uint16_t link = i + 1 < nodes.size() ? next_ : PROG_NO_NODE;
      for (uint8_t b : {uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(link >> 8), static_cast<uint8_t>(link & 0xFF)}) {
        pool_.push_back(b);
      }
      for (uint8_t b : nodes[i]) pool_.push_back(b);
    }
    return true;
  }
  void Entry(uint8_t type, int number, uint16_t first) {
    // The record offset selects the entry's slot, (number-1)*PROG_ENTRY_LEN, so channel 3 sits at
    // 2*PROG_ENTRY_LEN. The data is the first-node index, big-endian, followed by four zero bytes.
    tables_ += EncodeProgRecord(type, static_cast<uint16_t>((number - 1) * PROG_ENTRY_LEN),
                                {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first & 0xFF), 0, 0, 0, 0});
  }
  std::string Finish(const std::string& title) const {
    std::vector<uint8_t> header{0, 1, 0, 0, 0, 0, 0, 0, 1};
    // The title bytes follow the fixed header bytes with no terminator.
    for (char c : title) header.push_back(static_cast<uint8_t>(c));
    std::string out = EncodeProgRecord(PROG_REC_HEADER, 0, header) + tables_;
    // A 600-byte pool becomes records at offsets 0, 240 and 480, holding 240, 240 and 120 bytes.
    for (size_t at = 0; at < pool_.size(); at += kMaxRecordData) {
      const size_t n = std::min(kMaxRecordData, pool_.size() - at);
      out += EncodeProgRecord(PROG_REC_NODES, static_cast<uint16_t>(at),
                              std::vector<uint8_t>(pool_.begin() + static_cast<long>(at),
                                                   pool_.begin() + static_cast<long>(at + n)));
    }
    return out + EncodeProgRecord(PROG_REC_END, 0, {});
  }

 private:
  std::vector<uint8_t> pool_;
  std::string tables_;
  uint16_t next_ = 0;
};

}  // namespace

// All lines are read first, and the first bad one stops the run with its 1-based number; a '\r' is
// stripped so CRLF text reads the same. Channels are written before programs, and *file is only
// set on success.
bool TranslateProgText(const std::string& text, std::string* file, std::string* error) {
  Description d;
  std::stringstream in(text);
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string wrong = ReadLine(line, &d);
    if (!wrong.empty()) {
      *error = "line " + std::to_string(line_number) + ": " + wrong;
      return false;
    }
  }
  Writer w;
  uint16_t first = 0;
  for (const auto* lists : {&d.channels, &d.programs}) {
    // The record type is told by which of the two maps is being walked.
    const uint8_t type = lists == &d.channels ? PROG_REC_CHANNELS : PROG_REC_PROGRAMS;
    for (const auto& [number, nodes] : *lists) {
      if (!w.List(nodes, &first)) {
        *error = "more than 1280 dates and commands";
        return false;
      }
      w.Entry(type, number, first);
    }
  }
  *file = w.Finish(d.title);
  return true;
}
