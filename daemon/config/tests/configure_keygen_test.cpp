// The key command for the NTP key script: the command text and the autokey
// password reach the script as one quoted word each, a text with a line
// break or control character is refused, and the script really writes the
// key file.
#include <gtest/gtest.h>

#include <string>

#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/daemon_state.h"
#include "shared_data/data_offsets.h"
#include "sim/root/file_util.h"

namespace cfgtest {
namespace {

class KeygenTest : public ConfigureTest {
 protected:
  // Clears lConfigChanged first, so the flag test afterwards sees only what this pass raised. The
  // field lengths 16 and 50 are those of the password and the command in the area.
  void RunKeyCommand(const std::string& command, const std::string& password) {
    lConfigChanged = 0;
    SetText(OFS_NTP_AUTOKEY_PW, password, 16);
    SetText(OFS_NTP_KEYGEN_CMD, command, 50);
    Pass();
  }
};

// Only commands starting with gen_, update_ or import_ raise the NTP change flag, as the case
// table shows; "show" runs without raising it. A single quote in a text is written as '\'' (close
// the quote, escaped quote, open again), so the injected "; reboot;" stays inside the argument.
TEST_F(KeygenTest, CommandAndPasswordAreOneQuotedWordEach) {
  const struct {
    const char* command;
    const char* password;
    const char* line;
    bool raises;
  } kCases[] = {
      {"gen_keys", "secret", "/orbapp/bin/ntp_auth.sh 'gen_keys' 'secret'", true},
      {"update_keys", "", "/orbapp/bin/ntp_auth.sh 'update_keys' ''", true},
      {"import_x", "pw", "/orbapp/bin/ntp_auth.sh 'import_x' 'pw'", true},
      {"show", "pw", "/orbapp/bin/ntp_auth.sh 'show' 'pw'", false},
      {"gen_'; reboot; '", "a b$(id)", "/orbapp/bin/ntp_auth.sh 'gen_'\\''; reboot; '\\''' 'a b$(id)'", true},
  };
  for (const auto& key : kCases) {
    SCOPED_TRACE(key.command);
    RunKeyCommand(key.command, key.password);
    // The journal line is matched from "] " to its line end, so the whole quoted command line must
    // match exactly.
    EXPECT_NE(Journal().find("] " + std::string(key.line) + "\n"), std::string::npos) << Journal();
    EXPECT_EQ(TestConfigChanged(CFG_CHANGED_NTP), key.raises);
    // The command field is empty after every pass, so the next case does not run the previous
    // command again.
    EXPECT_EQ(Text(OFS_NTP_KEYGEN_CMD, 50), "");
  }
  // The quoted command did not run anything of its own.
  EXPECT_EQ(Journal().find("] reboot"), std::string::npos);
  // The board's event log is checked as well, and it must show no reboot either.
  std::string events;
  sim::ReadWholeFile(board().StatePath("events.log"), &events);
  EXPECT_EQ(events.find("reboot"), std::string::npos);
}

TEST_F(KeygenTest, TextsWithLineBreaksOrControlCharactersAreRefused) {
  const struct {
    const char* command;
    const char* password;
    const char* error;
  } kCases[] = {
      {"gen_keys\nreboot", "pw", "P_Configure: refused key command with control char"},
      {"gen_keys\r", "pw", "P_Configure: refused key command with control char"},
      {"gen_keys", "pw\nx", "P_Configure: refused autokey password with control char"},
      {"gen_\tkeys", "pw", "P_Configure: refused key command with control char"},
  };
  for (const auto& key : kCases) {
    // Earlier cases append to the same log, so only the text written by this run is searched.
    const size_t log_before = Log().size();
    RunKeyCommand(key.command, key.password);
    const std::string log = Log().substr(log_before);
    // The command is logged before it is refused.
    EXPECT_NE(log.find("P_Configure: Keygen command"), std::string::npos);
    EXPECT_NE(log.find(std::string("ERROR: ") + key.error), std::string::npos) << log;
    EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_NTP));
    EXPECT_EQ(Text(OFS_NTP_KEYGEN_CMD, 50), "");
  }
  // None of the refused texts reached the script.
  EXPECT_EQ(Journal().find("ntp_auth.sh"), std::string::npos);
}

TEST_F(KeygenTest, EmptyCommandDoesNothing) {
  RunKeyCommand("", "pw");
  EXPECT_EQ(LogPos("P_Configure: Keygen command"), std::string::npos);
  EXPECT_EQ(Journal().find("ntp_auth.sh"), std::string::npos);
}

// gen_keys creates keys, among them 1 and 10. Each search starts with "\n" so that the number has
// to begin a line.
TEST_F(KeygenTest, TheScriptWritesAndRenewsTheKeyFile) {
  RunKeyCommand("gen_keys", "secret");
  const std::string keys = ReadFile("/etc/ntp/ntp.keys");
  EXPECT_NE(keys.find("\n1 MD5 "), std::string::npos) << keys;
  EXPECT_NE(keys.find("\n10 MD5 "), std::string::npos) << keys;

  // The leading comment line puts a newline before each key line, so the "\n3 MD5 " style searches
  // can match.
  WriteFile("/etc/ntp/ntp.keys", "# two keys\n3 MD5 old3\n7 MD5 old7\n");
  RunKeyCommand("update_keys", "secret");
  const std::string renewed = ReadFile("/etc/ntp/ntp.keys");
  EXPECT_NE(renewed.find("\n3 MD5 "), std::string::npos) << renewed;
  EXPECT_NE(renewed.find("\n7 MD5 "), std::string::npos) << renewed;
  EXPECT_EQ(renewed.find("old3"), std::string::npos) << renewed;
  // Renewing replaces the values of the key numbers already in the file (3 and 7) and adds no key
  // 1.
  EXPECT_EQ(renewed.find("\n1 MD5 "), std::string::npos) << renewed;
  // The password is never written down.
  EXPECT_EQ(ReadFile("/var/log/ntp_auth.log").find("secret"), std::string::npos);
}

}  // namespace
}  // namespace cfgtest
