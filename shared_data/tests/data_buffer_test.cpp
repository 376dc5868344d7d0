// Typed, bounds-checked access of CDataBuffer on plain memory.
#include "shared_data/data_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// The buffer covers 8 bytes; memory_ has 4 guard bytes beyond them.
constexpr int32_t kSize = 8;
constexpr uint8_t kGuard = 0xEE;

// A buffer of kSize bytes followed by guard bytes that no write may touch.
class DataBufferTest : public ::testing::Test {
 protected:
  // memory_ is declared before buffer_, so its storage exists when buffer_ takes its address. The
  // body then sets all 12 bytes to the guard.
  DataBufferTest() : buffer_(memory_.data(), kSize) { memory_.fill(kGuard); }

  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(memory_.begin(), memory_.end()); }
  // Fills only the buffer's bytes and leaves the guard bytes.
  void Fill(uint8_t value) { std::memset(memory_.data(), value, kSize); }

  std::array<uint8_t, kSize + 4> memory_{};
  CDataBuffer buffer_;
};

TEST_F(DataBufferTest, MultiByteValuesAreLittleEndian) {
  buffer_.SetDWordAt(0, 0x11223344u);
  buffer_.SetWordAt(4, 0xA1B2);
  const std::vector<uint8_t> head(memory_.begin(), memory_.begin() + 6);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1}));
  EXPECT_EQ(buffer_.GetDWordAt(0), 0x11223344u);
  // An unaligned read at 1 takes bytes 0x33 and 0x22, low byte first.
  EXPECT_EQ(buffer_.GetWordAt(1), 0x2233);
  EXPECT_EQ(buffer_.GetWordAt(4), 0xA1B2);
}

struct ReadCase {
  int width;  // 1, 2 or 4 bytes
  int32_t pos;
  uint32_t expected;
};

TEST_F(DataBufferTest, ReadsOutsideTheBufferGiveZero) {
  // Byte i holds 0x10 + i, so the double word at 4 is 0x17161514.
  for (int32_t i = 0; i < kSize; ++i) memory_[i] = static_cast<uint8_t>(0x10 + i);
  const ReadCase cases[] = {
      {1, kSize - 1, 0x17}, {1, kSize, 0},           {1, -1, 0},
      {2, kSize - 2, 0x1716}, {2, kSize - 1, 0},     {2, -1, 0},
      {4, kSize - 4, 0x17161514}, {4, kSize - 3, 0}, {4, kSize - 1, 0}, {4, -2, 0},
      {4, INT32_MAX, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " pos " << c.pos);
    const uint32_t got = c.width == 1   ? buffer_.GetByteAt(c.pos)
                         : c.width == 2 ? buffer_.GetWordAt(c.pos)
                                        : buffer_.GetDWordAt(c.pos);
    EXPECT_EQ(got, c.expected);
  }
}

struct WriteCase {
  int width;
  int32_t pos;
  std::vector<uint8_t> tail;  // memory from kSize-4 on, guard bytes included
};

TEST_F(DataBufferTest, WritesKeepOnlyTheBytesInside) {
  // Each tail starts at byte 4. A write that does not fit whole keeps only the bytes or halves
  // that do: a double word at 5 stores 44 33 at bytes 5 and 6 and leaves byte 7 at 0.
  const WriteCase cases[] = {
      {1, kSize - 1, {0, 0, 0, 0x44, kGuard, kGuard, kGuard, kGuard}},
      {1, kSize, {0, 0, 0, 0, kGuard, kGuard, kGuard, kGuard}},
      {2, kSize - 2, {0, 0, 0x44, 0x33, kGuard, kGuard, kGuard, kGuard}},
      {2, kSize - 1, {0, 0, 0, 0x44, kGuard, kGuard, kGuard, kGuard}},  // low byte only
      {4, kSize - 4, {0x44, 0x33, 0x22, 0x11, kGuard, kGuard, kGuard, kGuard}},
      {4, kSize - 3, {0, 0x44, 0x33, 0, kGuard, kGuard, kGuard, kGuard}},  // low half only
      {4, kSize - 2, {0, 0, 0x44, 0x33, kGuard, kGuard, kGuard, kGuard}},  // low half only
      {4, kSize - 1, {0, 0, 0, 0, kGuard, kGuard, kGuard, kGuard}},        // nothing
      {4, -1, {0, 0, 0, 0, kGuard, kGuard, kGuard, kGuard}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " pos " << c.pos);
    Fill(0);
    if (c.width == 1) buffer_.SetByteAt(c.pos, 0x44);
    if (c.width == 2) buffer_.SetWordAt(c.pos, 0x3344);
    if (c.width == 4) buffer_.SetDWordAt(c.pos, 0x11223344u);
    EXPECT_EQ(std::vector<uint8_t>(memory_.begin() + kSize - 4, memory_.end()), c.tail);
    // The tail starts at byte 4, so byte 0 is checked separately for negative positions.
    if (c.pos >= 0) continue;
    EXPECT_EQ(memory_[0], 0) << "a negative position must not reach the start";
  }
}

TEST_F(DataBufferTest, FloatIsStoredAsItsSinglePrecisionBits) {
  buffer_.SetFloatAt(0, 1.5f);  // 0x3FC00000
  EXPECT_EQ(buffer_.GetDWordAt(0), 0x3FC00000u);
  EXPECT_EQ(memory_[3], 0x3F);
  buffer_.SetDWordAt(4, 0xC2F70000u);  // -123.5
  EXPECT_EQ(buffer_.GetFloatAt(4), -123.5f);
  // At 5 the four bytes do not fit, so the bits are 0 and the float is 0.0.
  EXPECT_EQ(buffer_.GetFloatAt(kSize - 3), 0.0f);
}

TEST_F(DataBufferTest, GetStringOfAFullSlotIsTerminated) {
  std::array<uint8_t, 16> slot_memory;
  std::memcpy(slot_memory.data(), "ABCDEFGHIJKLMNOP", 16);
  CDataBuffer block(slot_memory.data(), 16);
  char text[13];
  // Prefilled with 0x7F so that only the NUL written by GetStringAt can end the text.
  std::memset(text, 0x7F, sizeof(text));
  EXPECT_EQ(block.GetStringAt(2, text, 12), 12);
  EXPECT_STREQ(text, "CDEFGHIJKLMN");
  // Near the end the copy stops at the buffer's end and is terminated there.
  EXPECT_EQ(block.GetStringAt(13, text, 12), 3);
  EXPECT_STREQ(text, "NOP");
  // Pos 16 equals the size: nothing is copied, yet text[0] becomes NUL.
  EXPECT_EQ(block.GetStringAt(16, text, 12), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(DataBufferTest, SetStringFillsTheSlotAndStopsAtItsEnd) {
  Fill(0x55);
  // A slot of 4 at byte 1 gets 'a', 'b' and two NULs; byte 5 keeps 0x55.
  EXPECT_EQ(buffer_.SetStringAt(1, "ab", 4), 4);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x55, 'a', 'b', 0, 0, 0x55, 0x55, 0x55, kGuard, kGuard, kGuard, kGuard}));
  // A text as long as the slot fills it without a terminator.
  EXPECT_EQ(buffer_.SetStringAt(1, "wxyz", 4), 4);
  // Byte 5 still at 0x55 shows the write stayed inside the slot; the read below terminates the
  // text in its own buffer.
  EXPECT_EQ(memory_[5], 0x55);
  char text[5];
  buffer_.GetStringAt(1, text, 4);
  EXPECT_STREQ(text, "wxyz");
  // Past the buffer's end nothing is written.
  EXPECT_EQ(buffer_.SetStringAt(6, "12345", 5), 2);
  EXPECT_EQ(memory_[7], '2');
  EXPECT_EQ(memory_[kSize], kGuard);
}

struct CopyCase {
  int32_t pos;
  int32_t len;
  int32_t copied;
};

TEST_F(DataBufferTest, BufferCopiesStopAtTheEnd) {
  // Lengths clamp to the end. A pos at or past the end, a negative pos and a non-positive len copy
  // 0.
  const CopyCase cases[] = {{0, 8, 8}, {0, 20, 8}, {5, 8, 3}, {8, 1, 0}, {-1, 4, 0}, {2, 0, 0}, {2, -3, 0}};
  const uint8_t source[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " len " << c.len);
    Fill(0);
    EXPECT_EQ(buffer_.SetBufferAt(c.pos, source, c.len), c.copied);
    uint8_t back[20] = {};
    EXPECT_EQ(buffer_.GetBufferAt(c.pos, back, c.len), c.copied);
    // With 0 bytes copied, memcmp compares nothing and returns 0.
    EXPECT_EQ(std::memcmp(back, source, static_cast<size_t>(c.copied)), 0);
    EXPECT_EQ(memory_[kSize], kGuard);
  }
}

TEST_F(DataBufferTest, AssignmentCopiesSizeAndBytes) {
  uint8_t other_memory[4] = {9, 8, 7, 6};
  CDataBuffer other(other_memory, 4);
  // Assignment keeps buffer_'s own address, takes size 4 and copies 9 8 7 6 into memory_.
  buffer_ = other;
  EXPECT_EQ(buffer_.GetBufferSize(), 4);
  EXPECT_EQ(buffer_.GetBufferAddr(), memory_.data());
  EXPECT_EQ(buffer_.GetDWordAt(0), 0x06070809u);
  // Only 4 bytes are copied, so byte 4 keeps its guard.
  EXPECT_EQ(memory_[4], kGuard);
}

TEST_F(DataBufferTest, ClearedBufferReadsZeroAndDropsWrites) {
  memory_[0] = 0x42;
  // Clearing drops the pointer and the size but leaves the memory, so 0x42 stays at byte 0.
  buffer_.ClearBuffer();
  EXPECT_EQ(buffer_.GetBufferAddr(), nullptr);
  EXPECT_EQ(buffer_.GetByteAt(0), 0);
  buffer_.SetDWordAt(0, 1);
  char text[4];
  // Span gives 0 on a size-0 buffer, so only the NUL lands in text.
  EXPECT_EQ(buffer_.GetStringAt(0, text, 3), 0);
  EXPECT_EQ(memory_[0], 0x42);
}

}  // namespace
