// A simulated device root for the fuzz targets: laid out once per process
// in a temporary folder with the installation data of a fresh device, the
// platform backend pointed at it, removed again when the process ends
// normally. The parsers read their files under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Lays the root out on the first call (a failure ends the process) and
// returns its host path.
const std::string& Root();

// Host path of a device path under the root.
std::string HostPath(const std::string& device_path);

// Replaces the file at the device path with the bytes; a failure ends the
// process (the input could not be tried).
void WriteDeviceFile(const std::string& device_path, const uint8_t* data, size_t size);

// Empties the files the device appends to on every call (its log, the
// journal of shell commands), so a long run does not fill the disk. Call it
// once per input.
void TrimDeviceLogs();

}  // namespace fuzz
