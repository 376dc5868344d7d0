// Small files of the device root that the programs read in every cycle and
// that tests and `orbsim` may write from outside at any time: the GPIO value
// and direction files and the A/D converter samples. They stay plain files;
// this process keeps each one open with what it last read of it, and an
// inotify watch tells it when to read again: after a change of the content,
// or (looked up by its path again) after the file was replaced, removed,
// renamed or changed in its attributes. A read of an unchanged file costs one
// look at the queue of changes.
//
// A forked child starts with a cache of its own. Without an inotify instance
// (the user's are used up) every read goes to the file.
#pragma once

#include <memory>
#include <string>

#include "sim/board/device.h"

namespace sim {

// The content of the file (at most 64 bytes of it). False with errno (ENOENT,
// ...) when it cannot be read.
bool ReadWatchedFile(const std::string& host_path, std::string* content);

// Whether the file exists (as an open of it would find it).
bool WatchedFileExists(const std::string& host_path);

// Overwrites the content in place (see WriteFileInPlace); the descriptor of
// a file this process writes stays open for the next write. False with errno.
bool WriteWatchedFile(const std::string& host_path, const std::string& content);

// A read-only open of such a file: its content at the open. nullptr with
// *error (ENOENT, ...) when it cannot be read.
std::unique_ptr<Device> OpenWatchedFile(const std::string& host_path, int* error);

}  // namespace sim
