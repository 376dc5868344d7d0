// Small files of the device root that the programs read in every cycle and
// that tests and `orbsim` may write from outside at any time: the GPIO value
// and direction files and the A/D converter samples. They stay plain files;
// this process keeps what it last read of each and only looks at the file's
// status (one stat) to see whether it changed since.
//
// A change is seen by its modification or status-change time, inode or
// size. File times have the coarse resolution of the kernel's tick, so a
// content counts as known only once it was read well after the file's last
// change; until then every read reads the file again.
#pragma once

#include <memory>
#include <string>

#include "sim/board/device.h"

namespace sim {

// The content of the file (at most 64 bytes of it). False with errno (ENOENT,
// ...) when it cannot be read.
bool ReadWatchedFile(const std::string& host_path, std::string* content);

// Overwrites the content in place (see WriteFileInPlace); the descriptor of
// a file this process writes stays open for the next write. False with errno.
bool WriteWatchedFile(const std::string& host_path, const std::string& content);

// A read-only open of such a file: its content at the open. nullptr with
// *error (ENOENT, ...) when it cannot be read.
std::unique_ptr<Device> OpenWatchedFile(const std::string& host_path, int* error);

}  // namespace sim
