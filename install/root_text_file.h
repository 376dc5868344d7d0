// Writing a text file of the installation into a device root.
#pragma once

#include <string>

namespace install {

// Writes `text` to <root><device_path>, creating the missing directories;
// the file is replaced as a whole. False, with a message on stderr, on
// failure.
bool WriteRootTextFile(const std::string& root, const std::string& device_path,
                       const std::string& text);

}  // namespace install
