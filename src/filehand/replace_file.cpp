// Replacing a file as a whole: write beside it, sync, rename over it.
#include "src/filehand/replace_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/io.h"
#include "src/filehand/precondition.h"

namespace {

// Directory part of a device path ("/etc" for "/etc/orb7710.conf").
std::string DirectoryOf(const char* filename) {
  std::string path(filename);
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable. Best effort: the content is in place
// either way, and a file system without directory sync still has it.
void SyncDirectory(const char* filename) {
  DIR* dir = plat::Opendir(DirectoryOf(filename).c_str());
  if (dir == nullptr) return;
  (void)fsync(dirfd(dir));
  closedir(dir);
}

// Writes, flushes and syncs the new file; closes it in every case.
bool WriteAndSync(FILE* file, FileWriter write, const void* context) {
  bool ok = write(file, context);
  ok = fflush(file) == 0 && ok;
  ok = ok && fsync(fileno(file)) == 0;
  return fclose(file) == 0 && ok;
}

}  // namespace

// Beside the old file, unique among the running threads of the device (two
// threads may save at the same time). A leftover of a crashed writer is
// simply overwritten by a later thread of the same id.
std::string ReplacementFileName(const char* filename) {
  return std::string(filename) + ".new" + std::to_string(static_cast<long>(syscall(SYS_gettid)));
}

bool ReplaceFile(const char* filename, FileWriter write, const void* context) {
  FH_REQUIRE(filename != nullptr && filename[0] != '\0' && write != nullptr);
  const std::string temporary = ReplacementFileName(filename);
  FILE* file = plat::Fopen(temporary.c_str(), "w");
  if (file == nullptr) return false;
  struct stat old;
  if (plat::Stat(filename, &old) == 0) (void)fchmod(fileno(file), old.st_mode & 07777);

  if (!WriteAndSync(file, write, context) || plat::Rename(temporary.c_str(), filename) != 0) {
    plat::Unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(filename);
  return true;
}
