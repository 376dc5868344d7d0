/*
 * Builds the 6-byte KRL messages that the line thread hands to PrepKRLTele: time fields packed bit
 * by bit, mostly fixed no-time and clock-configuration bytes, world-time offsets as 7-bit
 * quarter-hour fields, and switching messages from a channel set, the switch-command FIFO or the
 * signal table. Counters passed in choose which half, slice or entry each message carries, so
 * successive telegrams walk through them.
 */
#include "daemon/outputs/krl_message.h"

#include <sys/time.h>

#include <limits>

#include "src/orb_util/season_table.h"
#include "src/orb_util/season_types.h"

namespace {

// A table entry of 255 is sent as offset 0, not as KRL_NO_OFFSET.
constexpr uint8_t kUnusedEntry = 255;
constexpr int kQuarterHour = 900;
constexpr int kNoon = 720;  // minutes

void Put(uint8_t message[KRL_MESSAGE_SIZE], uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
         uint8_t b5) {
  message[0] = b0;
  message[1] = b1;
  message[2] = b2;
  message[3] = b3;
  message[4] = b4;
  message[5] = b5;
}

// Clock function 0 gives code 1, 1 gives 2, and any other gives 0.
uint8_t ClockFunctionCode(uint8_t function) { return function == 0 ? 1 : function == 1 ? 2 : 0; }

uint8_t SecondFunctionCode(uint8_t function) {
  static const uint8_t kCodes[] = {0, 3, 2, 5, 4};
  return function < sizeof kCodes ? kCodes[function] : 0;
}

}  // namespace

uint8_t KRLChannel(uint8_t channel) { return channel > 32 ? static_cast<uint8_t>(channel + 32) : channel; }

void PrepKRLTimeBuf(const tm& local, int hundredths, const tstLineConfig& config, int seasonFlags,
                    uint8_t message[KRL_MESSAGE_SIZE]) {
  const unsigned year = static_cast<unsigned>(local.tm_year - 100) & 0x7f;
  const unsigned noon = local.tm_hour >= 12 ? 1 : 0;
  // Afternoon minutes are counted from noon, so 14:35 gives noon 1 and minutes 155.
  const unsigned minutes = static_cast<unsigned>(local.tm_hour * 60 + local.tm_min) - noon * kNoon;
  const unsigned second = static_cast<unsigned>(local.tm_sec);
  unsigned head = config.byKRLClockFunction == 0 ? 0x90 : config.byKRLClockFunction == 1 ? 0xA0 : 0x80;
  if ((seasonFlags & SEASON_STATUS_SUMMER) != 0) head |= 0x08;
  // With 14:35:47 the fourth byte is 0x80 | 155 >> 3 = 0x93 and the fifth is (155 & 7) << 5 | 47
  // >> 1 = 0x77; the sixth starts with bit 7 set from the odd second.
  Put(message, static_cast<uint8_t>(head | year >> 4),
      static_cast<uint8_t>((year & 0xf) << 4 | static_cast<unsigned>(local.tm_mon + 1)),
      static_cast<uint8_t>(static_cast<unsigned>(local.tm_mday) << 3 | static_cast<unsigned>(local.tm_wday)),
      static_cast<uint8_t>(noon << 7 | (minutes >> 3 & 0x7f)),
      static_cast<uint8_t>((minutes & 0x7) << 5 | (second >> 1 & 0x1f)),
      static_cast<uint8_t>((second & 1) << 7 | (static_cast<unsigned>(hundredths) & 0x7f)));
}

void PrepKRLNoTimeBuf(uint8_t message[KRL_MESSAGE_SIZE]) { Put(message, 0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF); }

void PrepClockConfigCmdBuf(const tstLineConfig& config, uint8_t message[KRL_MESSAGE_SIZE]) {
  Put(message, 0x00, 0x06, ClockFunctionCode(config.byKRLClockFunction),
      SecondFunctionCode(config.byKRLClockSecFunction), 0x00, 0xFF);
}

int8_t WorldTimeQuarters(unsigned season, int64_t utc) {
  // Offsets become quarter hours by truncating division, so 5400 s gives 6 and 19800 s gives 22;
  // times outside time_t and failed lookups give KRL_NO_OFFSET.
  if (utc < std::numeric_limits<time_t>::min() || utc > std::numeric_limits<time_t>::max()) return KRL_NO_OFFSET;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(utc);
  int32_t offset = 0;
  if (GetSeasonOffset(season, tv, offset) < 0) return KRL_NO_OFFSET;
  return static_cast<int8_t>(offset / kQuarterHour);
}

void PackWorldTime(int counter, const int8_t quarters[6], uint8_t message[KRL_MESSAGE_SIZE]) {
  uint64_t packed = 0;
  // Six 7-bit fields make 42 bits, the first field highest; negative quarters keep their
  // two's-complement low bits, so -4 becomes 0x7C.
  for (int i = 0; i < 6; ++i) packed = packed << 7 | (static_cast<uint8_t>(quarters[i]) & 0x7fu);
  const unsigned number = static_cast<unsigned>(KRL_WORLD_TIME_TELEGRAMS - counter) & 0x3;
  // Byte 0 holds the message number (counter 4 gives 0, counter 1 gives 3) and the top two packed
  // bits; bytes 1-5 hold the remaining 40 bits, highest first.
  message[0] = static_cast<uint8_t>(0xC4 + 16 * number + (packed >> 40 & 0x3));
  for (int i = 1; i < static_cast<int>(KRL_MESSAGE_SIZE); ++i) {
    message[i] = static_cast<uint8_t>(packed >> (8 * (5 - i)));
  }
}

void PrepWorldTimeTele(int counter, uint8_t ownEntry, const uint8_t table[KRL_TZ_ENTRY_COUNT], int64_t utc,
                       uint8_t message[KRL_MESSAGE_SIZE]) {
  int8_t quarters[6];
  const int8_t own = WorldTimeQuarters(ownEntry, utc);
  quarters[0] = own == KRL_NO_OFFSET ? KRL_NO_OFFSET : static_cast<int8_t>(-own);
  // Counter 4 reads table entries 0-4 and counter 3 entries 5-9, down to 15-19 for counter 1.
  const int first = 5 * ((KRL_WORLD_TIME_TELEGRAMS - counter) & 0x3);
  for (int i = 0; i < 5; ++i) {
    const uint8_t entry = table[first + i];
    quarters[i + 1] = entry == kUnusedEntry ? 0 : WorldTimeQuarters(entry, utc);
  }
  PackWorldTime(counter, quarters, message);
}

void PrepChannelState(int counter, const uint8_t set[CHANNEL_SET_LEN], uint8_t message[KRL_MESSAGE_SIZE]) {
  const bool odd = (counter & 1) != 0;
  const uint8_t* half = set + (odd ? 4 : 0);
  // Counters 6 and 5 send the first and second half with lead bytes 0 and 1, 4 and 3 with 4 and 5,
  // and 2 and 1 with 8 and 9.
  Put(message, static_cast<uint8_t>((6 - counter) / 2 * 4 + (odd ? 1 : 0)), 0x03, half[0],
      static_cast<uint8_t>(~half[1]), half[2], static_cast<uint8_t>(~half[3]));
}

bool PrepSwitchCmdState(tSwitchCMDFifo* fifo, uint8_t message[KRL_MESSAGE_SIZE]) {
  tSwitchCMD first{};
  if (!ReadSwitchCMD(fifo, &first)) return false;
  tSwitchCMD second{};
  const bool two = ReadSwitchCMD(fifo, &second);
  Put(message, 0x00, 0x04, KRLChannel(first.byChannel), first.byCommand, two ? KRLChannel(second.byChannel) : 0,
      two ? second.byCommand : 0);
  return true;
}

bool PrepSignalTele(uint8_t* counter, int entries, const tstSignalEntry* table, uint8_t message[KRL_MESSAGE_SIZE]) {
  const int k = *counter;
  if (k == 0 || entries <= 0) return false;
  const int m = entries > SIGNAL_TABLE_LEN ? SIGNAL_TABLE_LEN : entries;
  // Trace with m = 3 and counter 6: entries 0 and 1 leave counter 4, then entry 2 alone leaves 3,
  // then entries 0 and 1 leave 1, and then entry 2 leaves 0.
  const int index = m - 1 - (k - 1) % m;
  const tstSignalEntry& one = table[index];
  uint8_t channel2 = 0;
  uint8_t value2 = 0;
  int left = k - 1;
  if (left > 0 && index + 1 < m) {
    const tstSignalEntry& two = table[index + 1];
    channel2 = KRLChannel(two.byChannel.load(std::memory_order_relaxed));
    value2 = two.bySeconds.load(std::memory_order_relaxed);
    --left;
  }
  Put(message, static_cast<uint8_t>((2 - k / m) * 4), 0x04, KRLChannel(one.byChannel.load(std::memory_order_relaxed)),
      one.bySeconds.load(std::memory_order_relaxed), channel2, value2);
  *counter = static_cast<uint8_t>(left);
  return true;
}
