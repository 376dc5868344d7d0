// Text files of the installation.
#include "install/root_text_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace install {

bool WriteRootTextFile(const std::string& root, const std::string& device_path,
                       const std::string& text) {
  bool ok = true;
  // Creates each parent directory from the top down, skipping the leading slash. For
  // "/orbapp/bin/x" it makes root+"/orbapp" and then root+"/orbapp/bin"; an existing directory
  // counts as success. The root itself must exist.
  for (size_t pos = device_path.find('/', 1); ok && pos != std::string::npos;
       pos = device_path.find('/', pos + 1)) {
    const std::string dir = root + device_path.substr(0, pos);
    ok = ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
  }
  const std::string path = root + device_path;
  // The text goes to a ".new" file that is renamed over the target, so the target is replaced in
  // one step; on failure the temporary file is removed.
  const std::string temporary = path + ".new";
  if (ok) {
    FILE* file = std::fopen(temporary.c_str(), "w");
    ok = file != nullptr;
    if (ok) {
      ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
      // fclose runs even after a short fwrite, and its result also decides ok.
      ok = std::fclose(file) == 0 && ok;
    }
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
  }
  if (!ok) std::fprintf(stderr, "install: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}

}  // namespace install
