// Fixture of the telegram engine's tests: a device root in which a
// definition file is written and loaded, and helpers for instants and
// built telegrams.
#pragma once

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdint>
#include <string>

#include "daemon/core/alarms.h"
#include "daemon/outputs/telegram.h"
#include "daemon/time/time_shared.h"
#include "sim/receivers/civil_time.h"
#include "sim/testing/sim_root.h"

namespace teletest {

constexpr const char* kFile = "/var/local/orb/test.tel";

// A UTC instant with microseconds.
inline timeval At(int year, int month, int day, int hour, int minute, int second, int usec = 0) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(sim::UtcSecondsOf(year, month, day, hour, minute, second));
  tv.tv_usec = usec;
  return tv;
}

// A definition of type "TEL" with the given lines and the end line.
inline std::string Def(const std::string& lines) { return "!TEL\n" + lines + "!EE\n"; }

// n copies of the item separated by sep.
inline std::string Repeat(const std::string& item, int n, const char* sep) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i > 0 ? sep : "") + item;
  return s;
}

// The name of a table case (its `name` member) for the test's name.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

class TelegramTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ClearAllAlarms(stAlarm);
    byStratumORB.store(1);
  }
  void TearDown() override {
    ClearAllAlarms(stAlarm);
    sim::SimRootTest::TearDown();
  }

  // Writes the text as the definition file and loads it.
  int Load(const std::string& text) {
    WriteFile(kFile, text);
    return tele_.ParseTeleFile(kFile);
  }
  // Loads a definition that must load.
  void MustLoad(const std::string& lines) { ASSERT_EQ(Load(Def(lines)), 0) << lines; }

  // The telegram for the instant, "<error>" when building failed.
  std::string Build(const timeval& tv, uint8_t season_flags = 0) {
    uint8_t out[TELE_MAX_LEN];
    const int n = tele_.PrepTele(tv, season_flags, out, sizeof(out));
    return n < 0 ? std::string("<error>") : std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
  }

  // Received bytes through CheckTele.
  int Check(const std::string& data, timeval& tv, uint8_t& season) {
    return tele_.CheckTele(tv, season, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }

  CTelegram tele_;
};

}  // namespace teletest
