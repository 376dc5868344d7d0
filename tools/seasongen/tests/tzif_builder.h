// Zone files made up for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/seasongen/tzif_reader.h"

namespace seasongen {
namespace testing {

// A version 2 TZif file with an empty version 1 block, the given data in the
// 64-bit block and `leap_count` leap-second records.
std::string MakeTzif(const TzifData& data, uint32_t leap_count = 0, char version = '2');

// Writes bytes to a host path; false on failure.
bool WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace testing
}  // namespace seasongen
