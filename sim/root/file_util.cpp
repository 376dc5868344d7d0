// Host file helpers of the simulated board.
#include "sim/root/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sim {
namespace {

// Loops because write may accept fewer bytes than asked. EINTR is retried, and a zero-byte write
// returns false instead of looping forever.
bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteWithFlags(const std::string& path, const std::string& content, int flags) {
  // Mode 0644 applies only when the file is created, and the umask still narrows it.
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content);
  // The fd is always closed, and a failed close reports failure even after a full write.
  return ::close(fd) == 0 && ok;
}

// Errors are ignored. The mode is masked to the permission and special bits, and the access and
// modification times come from the source.
void CopyAttributes(const struct stat& st, const std::string& to) {
  ::chmod(to.c_str(), st.st_mode & 07777);
  timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, 0);
}

}  // namespace

// `content` is cleared only after open succeeds. A read error returns false with partial data left
// in it.
bool ReadWholeFile(const std::string& path, std::string* content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  content->clear();
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  return WriteWithFlags(path, content, O_TRUNC);
}

bool AppendToFile(const std::string& path, const std::string& content) {
  return WriteWithFlags(path, content, O_APPEND);
}

bool WriteFileAtomic(const std::string& path, const std::string& content) {
  // The temporary file sits beside the target, so rename stays on one filesystem and replaces the
  // target in one step. The pid keeps other processes' temporary files apart.
  std::string temp = path + ".tmp." + std::to_string(::getpid());
  if (!WriteWholeFile(temp, content)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool WriteFileInPlace(const std::string& path, const std::string& content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  // Only a missing file falls back to the atomic write; any other open error returns false.
  if (fd < 0) return errno == ENOENT && WriteFileAtomic(path, content);
  // After writing at offset 0, truncation removes the tail that longer old content would otherwise
  // leave.
  bool ok = ::pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()) &&
            ::ftruncate(fd, static_cast<off_t>(content.size())) == 0;
  return ::close(fd) == 0 && ok;
}

// Parents are made first and their result is ignored; the final mkdir decides. Example: "a/b/c"
// makes "a", then "a/b", then "a/b/c". EEXIST on a directory counts as success.
bool MakeDirs(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash), mode);
  return ::mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && IsDirectory(path));
}

bool RemoveTree(const std::string& path) {
  struct stat st;
  // lstat makes a symbolic link be removed itself, not followed. A missing path counts as removed.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Child results are ignored; rmdir fails if anything is left, so the return value still
      // tells.
      RemoveTree(path + "/" + name);
    }
    ::closedir(dir);
  }
  return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a directory counts as a directory. Exists uses lstat, so a
  // dangling link exists.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The file is read whole into memory. stat follows links, so a link's target is copied.
bool CopyFileTo(const std::string& from, const std::string& to, bool keep_attributes) {
  struct stat st;
  std::string content;
  if (::stat(from.c_str(), &st) != 0 || !ReadWholeFile(from, &content)) return false;
  if (!WriteWholeFile(to, content)) return false;
  if (keep_attributes) CopyAttributes(st, to);
  return true;
}

bool CopyTree(const std::string& from, const std::string& to, bool keep_attributes) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return false;
  // A link is recreated with the same target text, replacing whatever is at `to`.
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    ssize_t n = ::readlink(from.c_str(), target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    ::unlink(to.c_str());
    return ::symlink(target, to.c_str()) == 0;
  }
  if (!S_ISDIR(st.st_mode)) return CopyFileTo(from, to, keep_attributes);
  // An existing directory at `to` is accepted.
  if (::mkdir(to.c_str(), 0755) != 0 && !(errno == EEXIST && IsDirectory(to))) return false;
  bool ok = true;
  if (DIR* dir = ::opendir(from.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // The copy comes before `&& ok`, so later entries are still copied after a failure.
      ok = CopyTree(from + "/" + name, to + "/" + name, keep_attributes) && ok;
    }
    ::closedir(dir);
  } else {
    ok = false;
  }
  // Applied after the children, since writing them changes the directory's times.
  if (keep_attributes) CopyAttributes(st, to);
  return ok;
}

std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Trailing slashes are not stripped: "a/b/" gives "a/b", "b" gives ".", and "/b" gives "/".
std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace sim
