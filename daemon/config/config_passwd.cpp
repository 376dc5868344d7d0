// The login password of the device's users "orb" and "lyr": their entries in
// "/etc/passwd" get crypt() of the password with the salt and method of the
// old entry. The file is written beside the old one and moved over it.
#include <crypt.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Copies every account from `in` to `out`, the login users with the new
// password. False when an entry cannot be written.
bool WriteAccounts(FILE* in, FILE* out, const char* password) {
  crypt_data* data = static_cast<crypt_data*>(std::calloc(1, sizeof(crypt_data)));
  if (data == nullptr) return false;
  bool ok = true;
  char buffer[1024];
  passwd entry;
  passwd* result = nullptr;
  while (ok && fgetpwent_r(in, &entry, buffer, sizeof buffer, &result) == 0 && result != nullptr) {
    if (IsLoginUser(entry.pw_name)) {
      // The old hash is the setting: its method and salt stay.
      const char* hash = crypt_r(password, entry.pw_passwd, data);
      if (hash != nullptr && hash[0] != '*') {
        entry.pw_passwd = const_cast<char*>(hash);
      } else {
        PrintLogMsgF(LOG_TYPE_ERROR, "SetORBPasswd: crypt failed for %s", entry.pw_name);
      }
    }
    ok = putpwent(&entry, out) == 0;
  }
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
