/*
 * Builds control-message response datagrams for the tests. Datagram packs one Fragment into a
 * 12-octet header followed by the data and zero padding: the first octet holds version and mode,
 * the second holds the response, error and more flags with the opcode, and then come sequence,
 * status, association, offset and count as big-endian 16-bit words. Fragments cuts a whole payload
 * into successive Datagram calls with rising offsets, and StatusList packs identifier and status
 * pairs as the payload.
 */
#include "src/ntpq/tests/response_builder.h"

namespace ntpq {
namespace {

// Big-endian: the high octet goes first, so 0x1234 becomes 0x12 then 0x34.
void Put16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value >> 8));
  out->push_back(static_cast<char>(value & 0xFF));
}

}  // namespace

std::string Datagram(const Fragment& f) {
  std::string out;
  out.push_back(static_cast<char>(((f.version & 7) << 3) | (f.mode & 7)));
  out.push_back(static_cast<char>((f.response ? 0x80 : 0) | (f.error ? 0x40 : 0) | (f.more ? 0x20 : 0) |
                                  (f.opcode & 0x1F)));
  Put16(&out, f.sequence);
  Put16(&out, f.status);
  Put16(&out, f.assoc);
  Put16(&out, f.offset);
  // A negative count takes the field from the size of data, while a non-negative one is written as
  // given, so a test can build a count that disagrees with the data.
  Put16(&out, static_cast<uint16_t>(f.count < 0 ? f.data.size() : static_cast<size_t>(f.count)));
  out += f.data;
  while (f.pad && out.size() % 4 != 0) out.push_back('\0');
  return out;
}

std::vector<std::string> Fragments(uint16_t sequence, uint8_t opcode, uint16_t assoc, const std::string& data,
                                   size_t chunk, uint16_t status) {
  std::vector<std::string> out;
  size_t at = 0;
  // A do loop, so empty data still gives one fragment with offset 0, no data and the more flag
  // clear.
  do {
    Fragment f;
    f.sequence = sequence;
    f.opcode = opcode;
    f.assoc = assoc;
    f.status = status;
    f.offset = static_cast<uint16_t>(at);
    f.data = data.substr(at, chunk);
    at += f.data.size();
    // The more flag is set on every fragment except the last; with 10 octets and chunk 4 the
    // offsets are 0, 4 and 8, and only the third fragment has more clear.
    f.more = at < data.size();
    out.push_back(Datagram(f));
  } while (at < data.size());
  return out;
}

std::string StatusList(const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
  std::string out;
  for (const auto& p : pairs) {
    Put16(&out, p.first);
    Put16(&out, p.second);
  }
  return out;
}

}  // namespace ntpq
