// Small helpers on host files of a device root.
#pragma once

#include <sys/types.h>

#include <string>

namespace sim {

bool ReadWholeFile(const std::string& path, std::string* content);
// Writes a whole file (created with mode 0644 when missing).
bool WriteWholeFile(const std::string& path, const std::string& content);
// Writes a temporary file beside the target and renames it into place, so a
// reader sees the old or the new content, never a part.
bool WriteFileAtomic(const std::string& path, const std::string& content);
// Overwrites a file's content where it stands (no new file, no rename): a
// reader sees every byte old or new. For small files whose content keeps its
// length, such as a GPIO value. A missing file is made with WriteFileAtomic.
bool WriteFileInPlace(const std::string& path, const std::string& content);
bool AppendToFile(const std::string& path, const std::string& content);
// Creates a directory and its missing parents; true if it exists afterwards.
bool MakeDirs(const std::string& path, mode_t mode = 0755);
// Removes a file or a directory tree; true if nothing is left.
bool RemoveTree(const std::string& path);
bool IsDirectory(const std::string& path);
bool Exists(const std::string& path);
// Copies a regular file; keep_attributes also copies mode and times.
bool CopyFileTo(const std::string& from, const std::string& to, bool keep_attributes);
// Copies a directory tree (files, directories, symbolic links).
bool CopyTree(const std::string& from, const std::string& to, bool keep_attributes);
std::string BaseName(const std::string& path);
std::string DirName(const std::string& path);

}  // namespace sim
