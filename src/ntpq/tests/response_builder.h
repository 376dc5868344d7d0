// Response datagrams of a control-message server for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ntpq {

struct Fragment {
  uint16_t sequence = 1;
  uint8_t opcode = 2;
  uint16_t offset = 0;
  std::string data;
  bool more = false;
  uint16_t status = 0;
  uint16_t assoc = 0;
  uint8_t version = 2;
  uint8_t mode = 6;
  bool response = true;
  bool error = false;
  int count = -1;    // the count field; -1: the size of data
  bool pad = true;   // padded to whole 32-bit words
};

std::string Datagram(const Fragment& f);

// A whole response cut into fragments of at most chunk octets.
std::vector<std::string> Fragments(uint16_t sequence, uint8_t opcode, uint16_t assoc, const std::string& data,
                                   size_t chunk, uint16_t status = 0);

// The read-status data of (identifier, status) pairs.
std::string StatusList(const std::vector<std::pair<uint16_t, uint16_t>>& pairs);

}  // namespace ntpq
