// The login password of the device's users "orb" and "lyr": their entries in
// "/etc/passwd" get crypt() of the password with the salt and method of the
// old entry; every other line is copied as it stands. The file is written
// beside the old one and moved over it only when the copy is complete.
#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "daemon/config/config_codec.h"
#include "daemon/config/configuration.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr const char* kPasswd = "/etc/passwd";
constexpr const char* kPasswdDefault = "/etc/passwd.default";
constexpr const char* kPasswdNew = "/etc/passwd.orb";
// A password file this small has lost its accounts.
constexpr off_t kMinPasswdSize = 500;

bool IsLoginUser(const char* name) { return std::strcmp(name, "orb") == 0 || std::strcmp(name, "lyr") == 0; }

// Brings back a missing or truncated password file and keeps a default copy.
void RecoverPasswdFiles() {
  struct stat st;
  if (plat::Stat(kPasswd, &st) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: no passwd file -> recover");
    plat::System("cp /etc/passwd.default /etc/passwd");
  } else if (st.st_size < kMinPasswdSize) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: passwd file empty -> recover");
    plat::System("cp -f /etc/passwd.default /etc/passwd");
  }
  if (plat::Stat(kPasswdDefault, &st) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: no passwd.default file -> copy");
    plat::System("cp /etc/passwd /etc/passwd.default");
  }
}

// Writes one line of the password file: as it stands, except that the
// password field (the second) of a login user becomes crypt() of the new
// password with the old field as setting, so the hash keeps its method and
// salt. False when the line cannot be written.
bool WriteAccountLine(const std::string& line, FILE* out, const char* password, crypt_data* data) {
  const size_t name_end = line.find(':');
  const size_t field_end = name_end == std::string::npos ? std::string::npos : line.find(':', name_end + 1);
  if (field_end == std::string::npos || !IsLoginUser(line.substr(0, name_end).c_str())) {
    return std::fwrite(line.data(), 1, line.size(), out) == line.size();
  }
  const std::string old_hash = line.substr(name_end + 1, field_end - name_end - 1);
  const char* hash = crypt_r(password, old_hash.c_str(), data);
  std::string changed = line;
  if (hash != nullptr && hash[0] != '*') {
    changed.replace(name_end + 1, old_hash.size(), hash);
  } else {
    PrintLogMsgF(LOG_TYPE_ERROR, "SetORBPasswd: crypt failed for %s", line.substr(0, name_end).c_str());
  }
  return std::fwrite(changed.data(), 1, changed.size(), out) == changed.size();
}

// Copies every line from `in` to `out`, whatever its length or form, the
// login users with the new password. False when `in` cannot be read to its
// end or a line cannot be written: the copy is then not complete.
bool WriteAccounts(FILE* in, FILE* out, const char* password) {
  crypt_data* data = static_cast<crypt_data*>(std::calloc(1, sizeof(crypt_data)));
  if (data == nullptr) return false;
  bool ok = true;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length = 0;
  while (ok && (length = getline(&buffer, &capacity, in)) > 0) {
    ok = WriteAccountLine(std::string(buffer, static_cast<size_t>(length)), out, password, data);
  }
  ok = ok && std::ferror(in) == 0;
  std::free(buffer);
  std::free(data);
  return ok;
}

// Writes the new password file; false (nothing left behind) on failure.
bool WriteNewPasswd(const char* password) {
  FILE* in = plat::Fopen(kPasswd, "r");
  if (in == nullptr) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: can't read passwd");
    return false;
  }
  const int fd = plat::Open(kPasswdNew, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FILE* out = fd < 0 ? nullptr : fdopen(fd, "w");
  if (out == nullptr) {
    if (fd >= 0) plat::Close(fd);
    std::fclose(in);
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: can't write passwd.orb");
    return false;
  }
  fchmod(fd, 0644);  // whatever the process's umask
  bool ok = WriteAccounts(in, out, password);
  ok = std::fflush(out) == 0 && fsync(fd) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  std::fclose(in);
  if (!ok) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: can't write passwd.orb");
    plat::Unlink(kPasswdNew);
  }
  return ok;
}

}  // namespace

int SetORBPasswd(const char* password) {
  if (!IsSingleLineText(password)) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: password refused");
    return -1;
  }
  RecoverPasswdFiles();
  if (!WriteNewPasswd(password)) return -1;
  plat::System("mv -f /etc/passwd.orb /etc/passwd");
  struct stat st;
  if (plat::Stat(kPasswdNew, &st) == 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetORBPasswd: passwd.orb still available");
    plat::Unlink(kPasswdNew);
    return -1;
  }
  return 0;
}
