// Construction of TZif files for tests.
#include "tools/seasongen/tests/tzif_builder.h"

#include <cstdio>

namespace seasongen {
namespace testing {
namespace {

// Most significant byte first: 0x01020304 becomes 01 02 03 04.
void Be32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
}
// Shifted as unsigned so negative times keep their bit pattern; high word first.
void Be64(std::string& s, int64_t v) {
  Be32(s, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  Be32(s, static_cast<uint32_t>(v));
}

// TZif header: magic, version byte, 15 reserved bytes, then six 32-bit counts: isutcnt and
// isstdcnt (zero here), leapcnt, timecnt, typecnt, charcnt; 44 bytes.
std::string Header(char version, uint32_t leapcnt, uint32_t timecnt, uint32_t typecnt, uint32_t charcnt) {
  std::string h = "TZif";
  h += version;
  h.append(15, '\0');
  for (uint32_t v : {0u, 0u, leapcnt, timecnt, typecnt, charcnt}) Be32(h, v);
  return h;
}

}  // namespace

std::string MakeTzif(const TzifData& data, uint32_t leap_count, char version) {
  // Version 1 block: one type, no transitions, one designation character.
  std::string f = Header(version, 0, 0, 1, 1);
  // Version 1 body: one six-byte type of zeros and one NUL designation.
  f.append(6, '\0');
  f += '\0';
  const uint32_t timecnt = static_cast<uint32_t>(data.times.size());
  const uint32_t typecnt = static_cast<uint32_t>(data.types.size());
  f += Header(version, leap_count, timecnt, typecnt, 1);
  // 64-bit body: times, their type indices, then each type as offset, summer flag and designation
  // index 0.
  for (int64_t t : data.times) Be64(f, t);
  for (uint8_t i : data.type_of) f += static_cast<char>(i);
  for (const TzifType& t : data.types) {
    Be32(f, static_cast<uint32_t>(t.utoff));
    f += static_cast<char>(t.isdst ? 1 : 0);
    f += '\0';
  }
  f += '\0';
  // Each leap record is a 64-bit time and a 32-bit correction.
  for (uint32_t i = 0; i < leap_count; ++i) {
    Be64(f, 78796800 + i);
    Be32(f, i + 1);
  }
  // The footer rule sits between two newlines.
  f += "\n" + data.footer + "\n";
  return f;
}

bool WriteHostFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closes the file even after a short write; success needs both.
  return std::fclose(f) == 0 && ok;
}

}  // namespace testing
}  // namespace seasongen
