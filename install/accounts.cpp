/*
 * Builds the account file of a delivered device under a root. The factory password is hashed once
 * by crypt_r with a fixed salt, and the hash is placed in the two operator lines of a fixed passwd
 * text. That text is then written as "/etc/passwd" and again as its default copy. A failed hash or
 * a failed write gives -1.
 */
#include "install/accounts.h"

#include <crypt.h>

#include <cstdio>

#include "install/root_text_file.h"

namespace install {
namespace {

// Factory password of the operator accounts (GENERAL / Password).
constexpr const char* kFactoryPassword = "karutime";
// MD5 crypt with a fixed salt: the same image on every device, as delivered.
constexpr const char* kSalt = "$1$K4ru7710$";

// The same hash goes into both operator entries, uids 500 and 501 in group 500. Every other
// account has "*" in its password field.
std::string PasswdText(const char* hash) {
  std::string operator_hash = hash;
  return "root:*:0:0:root:/root:/bin/sh\n"
         "daemon:*:1:1:daemon:/usr/sbin:/bin/false\n"
         "bin:*:2:2:bin:/bin:/bin/false\n"
         "sys:*:3:3:sys:/dev:/bin/false\n"
         "sync:*:4:100:sync:/bin:/bin/sync\n"
         "mail:*:8:8:mail:/var/spool/mail:/bin/false\n"
         "www-data:*:33:33:www-data:/var/www:/bin/false\n"
         "operator:*:37:37:Operator:/var:/bin/false\n"
         "ntp:*:38:38:NTP daemon:/var/lib/ntp:/bin/false\n"
         "snmp:*:39:39:SNMP agents:/var/lib/snmp:/bin/false\n"
         "orb:" + operator_hash + ":500:500:ORB 7710 operator:/root:/orbapp/bin/orb7710menu\n"
         "lyr:" + operator_hash + ":501:500:LYR 7710 operator:/root:/orbapp/bin/orb7710menu\n"
         "ftp:*:502:500:Software update:/ram:/bin/false\n"
         "nobody:*:65534:65534:nobody:/home:/bin/false\n";
}

}  // namespace

int InstallAccounts(const std::string& root) {
  crypt_data data{};
  const char* hash = crypt_r(kFactoryPassword, kSalt, &data);
  // A null result or a result starting with '*' is how crypt implementations report failure, so
  // both are rejected before anything is written.
  if (hash == nullptr || hash[0] == '*') {
    std::fprintf(stderr, "%s: cannot make the password entries\n", root.c_str());
    return -1;
  }
  const std::string text = PasswdText(hash);
  // The default copy is written only after the live file succeeds. If the second write fails, the
  // first file stays in place but -1 is still returned.
  return WriteRootTextFile(root, "/etc/passwd", text) &&
                 WriteRootTextFile(root, "/etc/passwd.default", text)
             ? 0
             : -1;
}

}  // namespace install
