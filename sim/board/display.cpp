#include "sim/board/display.h"

#include "sim/board/board_state.h"

namespace sim {

namespace {

const char kDisplayState[] = "display.state";
constexpr uint8_t kLineLength = 0x28;  // DDRAM per line; 16 characters are visible
constexpr uint8_t kLine2 = 0x40;
constexpr uint8_t kBlank = 0xA0;

struct DisplayState {
  uint8_t initialised = 0;
  uint8_t display_on = 0;
  uint8_t extended = 0;   // H bit of the last function set: extended instruction set
  uint8_t increment = 1;  // entry mode
  uint8_t address = 0;    // DDRAM address of the cursor
  uint8_t reserved[3] = {};
  uint8_t text[2][kDisplayColumns] = {};  // character codes; 0 = never written
};

void Command(DisplayState& s, uint8_t cmd) {
  if (cmd & 0x80) {
    if (!s.extended) s.address = cmd & 0x7F;  // set DDRAM address (extended: VLCD)
  } else if ((cmd & 0xE0) == 0x20) {
    s.extended = cmd & 0x01;  // function set
    s.initialised = 1;
  } else if (s.extended) {
    // display configuration, temperature, voltage generator: no effect on the text
  } else if (cmd & 0x40) {
    // CGRAM address
  } else if (cmd & 0x10) {
    // cursor or display shift
  } else if (cmd & 0x08) {
    s.display_on = (cmd & 0x04) ? 1 : 0;
  } else if (cmd & 0x04) {
    s.increment = (cmd & 0x02) ? 1 : 0;
  } else if (cmd & 0x02) {
    s.address = 0;  // return home
  } else if (cmd == 0x01) {
    for (auto& line : s.text) {
      for (uint8_t& c : line) c = kBlank;
    }
    s.address = 0;
  }
}

void Data(DisplayState& s, uint8_t code) {
  int line = (s.address & kLine2) ? 1 : 0;
  uint8_t column = s.address & 0x3F;
  if (column < kDisplayColumns) s.text[line][column] = code;
  if (s.increment) {
    s.address = column + 1 < kLineLength ? static_cast<uint8_t>(s.address + 1)
                                         : static_cast<uint8_t>(line ? 0 : kLine2);
  } else {
    s.address = column > 0 ? static_cast<uint8_t>(s.address - 1)
                           : static_cast<uint8_t>(line ? kLineLength - 1 : kLine2 + kLineLength - 1);
  }
}

class DisplaySlave : public I2cSlave {
 public:
  explicit DisplaySlave(const Board& board) : board_(board) {}

  bool Write(const uint8_t* data, size_t n) override {
    LockedState<DisplayState> state(board_, kDisplayState);
    if (!state.ok()) return false;
    size_t i = 0;
    while (i < n) {
      uint8_t control = data[i++];
      bool is_data = (control & 0x40) != 0;
      // Co (bit 7) clear: every following byte is of this kind.
      size_t end = (control & 0x80) ? (i < n ? i + 1 : n) : n;
      for (; i < end; ++i) {
        if (is_data) {
          Data(*state, data[i]);
        } else {
          Command(*state, data[i]);
        }
      }
    }
    return true;
  }

  bool Read(uint8_t* data, size_t n) override {
    DisplayState state = ReadState<DisplayState>(board_, kDisplayState);
    for (size_t i = 0; i < n; ++i) data[i] = state.address & 0x7F;  // busy flag clear
    return true;
  }

 private:
  Board board_;
};

}  // namespace

char DecodeDisplayChar(uint8_t code) {
  if (code == 0) return ' ';
  if (code >= 0xA0 && code < 0xFF) return static_cast<char>(code - 0x80);
  return '?';
}

DisplayInfo ReadDisplay(const Board& board) {
  DisplayState state = ReadState<DisplayState>(board, kDisplayState);
  DisplayInfo info;
  info.initialised = state.initialised != 0;
  info.display_on = state.display_on != 0;
  for (size_t line = 0; line < 2; ++line) {
    for (uint8_t code : state.text[line]) info.lines[line] += DecodeDisplayChar(code);
  }
  return info;
}

std::unique_ptr<I2cSlave> MakeDisplaySlave(const Board& board) {
  return std::make_unique<DisplaySlave>(board);
}

}  // namespace sim
