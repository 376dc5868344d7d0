// TZif parsing: the version 1 block is skipped, the 64-bit block and the
// footer are taken.
#include "tools/seasongen/tzif_reader.h"

#include <cstdio>

namespace seasongen {
namespace {

// The fixed TZif header: the four magic bytes at offset 0, the version byte at offset 4, and six
// big-endian 32-bit counts at offsets 20 to 43. ReadHeader reads exactly this much.
constexpr size_t HEADER_SIZE = 44;

struct Counts {
  uint32_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
};

// Each byte is widened to 32 bits before shifting, so p[0] << 24 cannot overflow a signed int.
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
int64_t Be64(const uint8_t* p) {
  // The unsigned 64-bit value is built first and converted once, so a high word with its top bit
  // set yields a negative instant.
  return static_cast<int64_t>(static_cast<uint64_t>(Be32(p)) << 32 | Be32(p + 4));
}

bool ReadHeader(const uint8_t* data, size_t size, size_t pos, char* version, Counts* c) {
  if (size < pos + HEADER_SIZE) return false;
  const uint8_t* h = data + pos;
  if (h[0] != 'T' || h[1] != 'Z' || h[2] != 'i' || h[3] != 'f') return false;
  *version = static_cast<char>(h[4]);
  c->isutcnt = Be32(h + 20);
  c->isstdcnt = Be32(h + 24);
  c->leapcnt = Be32(h + 28);
  c->timecnt = Be32(h + 32);
  c->typecnt = Be32(h + 36);
  c->charcnt = Be32(h + 40);
  return true;
}

// Size of a data block; time_size is 4 (version 1 block) or 8.
uint64_t BlockSize(const Counts& c, uint64_t time_size) {
  // Each transition takes one time and one type-index byte. Each type takes a 4-byte offset, a DST
  // byte and an index byte, which makes 6. A leap record pairs a time with a 4-byte count.
  // Example: timecnt 2, typecnt 1, charcnt 4 and the rest 0, with time_size 8, gives 16+2+6+4 =
  // 28.
  return c.timecnt * time_size + c.timecnt + c.typecnt * 6ULL + c.charcnt + c.leapcnt * (time_size + 4) +
         c.isstdcnt + c.isutcnt;
}

bool Fail(std::string* error, const char* text) {
  *error = text;
  return false;
}

}  // namespace

bool ParseTzif(const uint8_t* data, size_t size, TzifData* out, std::string* error) {
  char version = 0;
  Counts v1{};
  if (!ReadHeader(data, size, 0, &version, &v1)) return Fail(error, "not a TZif file");
  if (version < '2') return Fail(error, "TZif version 1 has no rule string");
  // The version 1 block is skipped using its own counts and 4-byte times; the second header begins
  // right after it.
  uint64_t pos = HEADER_SIZE + BlockSize(v1, 4);
  Counts c{};
  if (pos > size || !ReadHeader(data, size, static_cast<size_t>(pos), &version, &c)) {
    return Fail(error, "TZif file without a 64-bit block");
  }
  pos += HEADER_SIZE;
  // Type indices are single bytes, so more than 256 types cannot all be referenced. Zero types
  // would leave no types[0].
  if (c.typecnt == 0 || c.typecnt > 256) return Fail(error, "TZif file with a bad type count");
  if (c.leapcnt != 0) return Fail(error, "TZif file counts leap seconds");
  // This single check covers every read in the loops below, which advance p without further bounds
  // checks.
  if (pos + BlockSize(c, 8) > size) return Fail(error, "TZif file is truncated");

  const uint8_t* p = data + pos;
  out->times.clear();
  out->type_of.clear();
  out->types.clear();
  for (uint32_t i = 0; i < c.timecnt; ++i, p += 8) {
    int64_t t = Be64(p);
    // Transitions must strictly ascend, so two equal instants are refused as well.
    if (!out->times.empty() && t <= out->times.back()) return Fail(error, "TZif transitions out of order");
    out->times.push_back(t);
  }
  for (uint32_t i = 0; i < c.timecnt; ++i, ++p) {
    if (*p >= c.typecnt) return Fail(error, "TZif transition with a bad type");
    out->type_of.push_back(*p);
  }
  // Only the offset and the DST flag are kept. The abbreviation index at p[5] is passed over by
  // the stride of 6.
  for (uint32_t i = 0; i < c.typecnt; ++i, p += 6) {
    TzifType t;
    t.utoff = static_cast<int32_t>(Be32(p));
    t.isdst = p[4] != 0;
    out->types.push_back(t);
  }
  // This skips the abbreviation characters and the standard/wall and UT/local indicator bytes,
  // none of which are kept.
  pos += BlockSize(c, 8);

  // Footer: newline, rule string, newline.
  if (pos >= size || data[pos] != '\n') return Fail(error, "TZif file without a footer");
  size_t end = static_cast<size_t>(pos) + 1;
  while (end < size && data[end] != '\n') ++end;
  // A footer of "\n\n" gives an empty rule string; a missing second newline is refused.
  if (end >= size) return Fail(error, "TZif footer not terminated");
  out->footer.assign(reinterpret_cast<const char*>(data) + pos + 1, end - static_cast<size_t>(pos) - 1);
  return true;
}

bool ReadTzifFile(const std::string& path, TzifData* out, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return Fail(error, "cannot open the zone file");
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return ParseTzif(bytes.data(), bytes.size(), out, error);
}

}  // namespace seasongen
