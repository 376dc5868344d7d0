// The log line: format per type, UTC time of the device clock, text cut to
// 63 characters, printed and appended to "/var/log/orb.log" under the root.
#include "src/orblog/orb_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/io.h"
#include "sim/testing/sim_root.h"

namespace {

constexpr const char* kLogPath = "/var/log/orb.log";

// 2024-03-05 07:08:09 UTC.
constexpr time_t kInstant = 1709622489;

std::string TimeText(time_t t) {
  tm utc{};
  gmtime_r(&t, &utc);
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d %02d.%02d.%02d", utc.tm_hour, utc.tm_min,
                utc.tm_sec, utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
  return buf;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class OrbLogTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    plat::Mkdir("/var", 0755);
    plat::Mkdir("/var/log", 0755);
    plat::Unlink(kLogPath);
    // A local zone far from UTC, so a line in local time cannot pass.
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    setenv("TZ", "EST5", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    sim::SimRootTest::TearDown();
  }

  void SetDeviceClock(time_t t) {
    timespec ts{};
    ts.tv_sec = t;
    ASSERT_EQ(plat::DeviceClock().Set(ts), 0);
  }

  // Logs one message and returns the line printed on standard output; the
  // device time around the call is given back for the expected text.
  std::string LogCaptured(int type, const char* message, time_t* before, time_t* after) {
    *before = plat::Time();
    testing::internal::CaptureStdout();
    PrintLogMsg(type, message);
    std::string out = testing::internal::GetCapturedStdout();
    *after = plat::Time();
    return out;
  }

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

TEST_F(OrbLogTest, LineFormatPerTypeWithDeviceUtcTime) {
  struct Case {
    int type;
    const char* label;
  };
  const Case cases[] = {
      {LOG_TYPE_ERROR, "ERROR: "},
      {LOG_TYPE_INFO, "INFO:  "},
      {0, "UNKNOWN: "},
      {4, "UNKNOWN: "},
  };
  SetDeviceClock(kInstant);
  std::vector<std::string> expected_file;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    time_t before = 0;
    time_t after = 0;
    const std::string out = LogCaptured(c.type, "Test: message", &before, &after);
    // The device clock runs on; the line carries the second of the call.
    const std::string tail = std::string(c.label) + "Test: message\n";
    const std::string at_before = "orb7710 " + TimeText(before) + " " + tail;
    const std::string at_after = "orb7710 " + TimeText(after) + " " + tail;
    EXPECT_TRUE(out == at_before || out == at_after) << out;
    EXPECT_EQ(out.rfind("orb7710 07:08:", 0), 0u) << out;
    EXPECT_NE(out.find(" 05.03.24 "), std::string::npos) << out;
    expected_file.push_back(out.substr(0, out.size() - 1));
  }
  // Every line was appended to the log file under the device root.
  EXPECT_EQ(Lines(ReadFile(kLogPath)), expected_file);
}

TEST_F(OrbLogTest, LongMessageKeepsFirst63Characters) {
  std::string message;
  for (int i = 0; i < 100; ++i) message += static_cast<char>('A' + i % 26);
  time_t before = 0;
  time_t after = 0;
  const std::string out = LogCaptured(LOG_TYPE_INFO, message.c_str(), &before, &after);
  const std::string logged = message.substr(0, 63);
  ASSERT_GT(out.size(), logged.size() + 1);
  EXPECT_EQ(out.substr(out.size() - logged.size() - 1), logged + "\n");
  EXPECT_EQ(out.find(message.substr(0, 64)), std::string::npos);
  EXPECT_EQ(ReadFile(kLogPath), out);
}

TEST_F(OrbLogTest, AppendsToExistingLogAndFormatsPrintfForm) {
  WriteFile(kLogPath, "earlier line\n");
  testing::internal::CaptureStdout();
  PrintLogMsgF(LOG_TYPE_ERROR, "StopAppl: %s Pid: %d", "ntpd", 42);
  testing::internal::GetCapturedStdout();
  const std::vector<std::string> lines = Lines(ReadFile(kLogPath));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "earlier line");
  const std::string tail = " ERROR: StopAppl: ntpd Pid: 42";
  ASSERT_GT(lines[1].size(), tail.size());
  EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail);
}

TEST_F(OrbLogTest, NewLogIsWritableByItsOwnerOnly) {
  // The daemon runs with a umask of its own; with none at all the mode of
  // the creation is the mode of the file.
  const mode_t mask = umask(0);
  testing::internal::CaptureStdout();
  PrintLogMsg(LOG_TYPE_INFO, "Test: new log");
  testing::internal::GetCapturedStdout();
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(HostPath(kLogPath).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(OrbLogTest, UnwritableLogStillPrints) {
  // A directory in the place of the log file cannot be opened for writing.
  ASSERT_EQ(plat::Mkdir(kLogPath, 0755), 0);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  PrintLogMsg(LOG_TYPE_INFO, "Test: no log dir");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("INFO:  Test: no log dir"), std::string::npos);
  EXPECT_EQ(err.rfind("PrintLogMsg open", 0), 0u) << err;
  struct stat st {};
  ASSERT_EQ(stat(HostPath(kLogPath).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(OrbLogTest, ConcurrentCallersWriteWholeLines) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 100;
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) PrintLogMsgF(LOG_TYPE_INFO, "Thread%d: line %03d", t, i);
    });
  }
  for (std::thread& th : threads) th.join();
  testing::internal::GetCapturedStdout();

  const std::vector<std::string> lines = Lines(ReadFile(kLogPath));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kPerThread));
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    int t = -1;
    int i = -1;
    const size_t pos = line.find("INFO:  Thread");
    ASSERT_NE(pos, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + pos, "INFO:  Thread%d: line %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    // Each thread's lines arrive whole and in its own order.
    EXPECT_EQ(i, next[t]) << line;
    next[t] = i + 1;
  }
}

}  // namespace
