// The login password in the device's password file.
#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "daemon/config/configuration.h"
#include "daemon/config/tests/config_fixture.h"

namespace cfgtest {
namespace {

using PasswdTest = ConfigTest;

// The password field of a user, "" when the user is missing.
std::string HashOf(const std::string& passwd, const std::string& user) {
  std::istringstream lines(passwd);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind at position 0 is a prefix test, so "orb:" matches "orb:..." but not "orbit:...".
    if (line.rfind(user + ":", 0) == 0) {
      const size_t start = user.size() + 1;
      // Takes the text between the colon after the user and the next colon. For
      // "orb:$6$s$h:500:..." that is "$6$s$h". If there is no further colon, npos makes it the
      // rest of the line.
      return line.substr(start, line.find(':', start) - start);
    }
  }
  return "";
}

TEST_F(PasswdTest, LoginUsersGetTheNewPasswordWithTheirOldSalt) {
  const std::string before = ReadFile("/etc/passwd");
  // Expected: both login users orb and lyr get a SHA-512 crypt hash ("$6$") with the salt
  // "factory", and the new hash must verify the new password.
  ASSERT_EQ(SetORBPasswd("Zeit&Raum 2024"), 0);
  const std::string after = ReadFile("/etc/passwd");
  for (const char* user : {"orb", "lyr"}) {
    SCOPED_TRACE(user);
    const std::string hash = HashOf(after, user);
    EXPECT_EQ(hash.rfind("$6$factory$", 0), 0u);
    EXPECT_NE(hash, HashOf(before, user));
    // Passing the full hash as the setting makes crypt reuse its method and salt, so equality
    // means the stored hash matches this password.
    EXPECT_STREQ(crypt("Zeit&Raum 2024", hash.c_str()), hash.c_str());
  }
  for (const char* user : {"root", "daemon", "nobody", "ftp"}) EXPECT_EQ(HashOf(after, user), HashOf(before, user));
  // The orb line keeps its uid, gid, comment, home and shell. The line count check that follows
  // shows that no line is added or lost.
  EXPECT_NE(after.find(":500:500:time server operator:/home/orb:/orbapp/bin/orb7710menu\n"), std::string::npos);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n'));
  struct stat st;
  // passwd.orb must not exist afterwards, and the rewritten file must have mode 0644.
  EXPECT_NE(stat(HostPath("/etc/passwd.orb").c_str(), &st), 0) << "moved over the password file";
  ASSERT_EQ(stat(HostPath("/etc/passwd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Lines longer than any fixed buffer, a comment and a line of another form
// are copied as they stand, and the lines after them are all still there.
TEST_F(PasswdTest, EveryLineIsCopiedWhateverItsLength) {
  // The file gets a comment line, a field of 5000 characters, a "+@netgroup" line and a final line
  // of 1500 characters without a trailing newline.
  const std::string before = std::string("# accounts of the time server\n") +
                             "svc:*:200:200:" + std::string(5000, 'g') + ":/home/svc:/bin/false\n" +
                             ReadFile("/etc/passwd") + "+@netgroup\n" + "tail:*:300:300:" +
                             std::string(1500, 't') + ":/:/bin/false";
  WriteFile("/etc/passwd", before);
  ASSERT_EQ(SetORBPasswd("lang"), 0);
  const std::string after = ReadFile("/etc/passwd");
  ASSERT_EQ(after.size(), before.size());  // the hashes keep their length
  const std::string orb_hash = HashOf(after, "orb");
  EXPECT_STREQ(crypt("lang", orb_hash.c_str()), orb_hash.c_str());
  std::string expected = before;
  for (const char* user : {"orb", "lyr"}) {
    const std::string old_hash = HashOf(before, user);
    // The +2 skips the newline and the colon, and strlen skips the user name. For "orb" the hash
    // starts 5 bytes after the match.
    const size_t pos = expected.find(std::string("\n") + user + ":" + old_hash) + 2 + std::strlen(user);
    expected.replace(pos, old_hash.size(), HashOf(after, user));
  }
  // Only the two hashes differ. Every other byte, including the missing final newline, is kept.
  EXPECT_EQ(after, expected);
}

// Both cases are recovered: no password file at all, and a file that lacks the login users. The
// log must name which recovery was taken.
TEST_F(PasswdTest, MissingOrTruncatedFilesAreRecovered) {
  struct Case {
    const char* name;
    bool passwd;         // write a truncated password file, else none
    bool keepDefault;
    const char* message;
  };
  const Case cases[] = {
      {"no password file", false, true, "SetORBPasswd: no passwd file -> recover"},
      {"truncated password file", true, true, "SetORBPasswd: passwd file empty -> recover"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.passwd) {
      // A file holding only root has no orb line and is logged as empty.
      WriteFile("/etc/passwd", "root::0:0:root:/root:/bin/sh\n");
    } else {
      std::remove(HostPath("/etc/passwd").c_str());
    }
    ASSERT_EQ(SetORBPasswd("neu"), 0);
    const std::string passwd = ReadFile("/etc/passwd");
    EXPECT_STREQ(crypt("neu", HashOf(passwd, "orb").c_str()), HashOf(passwd, "orb").c_str());
    EXPECT_NE(ReadFile("/var/log/orb.log").find(c.message), std::string::npos);
  }
}

TEST_F(PasswdTest, MissingDefaultIsCopiedFromThePasswordFile) {
  // Without passwd.default, a copy is made from the password file as it was before the change.
  std::remove(HostPath("/etc/passwd.default").c_str());
  const std::string before = ReadFile("/etc/passwd");
  ASSERT_EQ(SetORBPasswd("neu"), 0);
  EXPECT_EQ(ReadFile("/etc/passwd.default"), before);
  EXPECT_NE(ReadFile("/var/log/orb.log").find("SetORBPasswd: no passwd.default file -> copy"), std::string::npos);
}

TEST_F(PasswdTest, PasswordWithLineBreakIsRefused) {
  const std::string before = ReadFile("/etc/passwd");
  // A password containing a newline is refused with -1 and the file stays as it was.
  EXPECT_EQ(SetORBPasswd("abc\nroot::0:0::/:/bin/sh"), -1);
  EXPECT_EQ(ReadFile("/etc/passwd"), before);
}

TEST_F(PasswdTest, NoPasswordFilesAtAll) {
  // With neither file present the call fails, and neither the password file nor passwd.orb is
  // created.
  std::remove(HostPath("/etc/passwd").c_str());
  std::remove(HostPath("/etc/passwd.default").c_str());
  EXPECT_EQ(SetORBPasswd("neu"), -1);
  struct stat st;
  EXPECT_NE(stat(HostPath("/etc/passwd").c_str(), &st), 0);
  EXPECT_NE(stat(HostPath("/etc/passwd.orb").c_str(), &st), 0);
}

}  // namespace
}  // namespace cfgtest
