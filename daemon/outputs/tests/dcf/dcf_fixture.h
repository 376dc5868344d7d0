// Fixture of the DCF output and time channel tests: a simulated board whose
// FPGA is configured, an empty I2C trace, the daemon's state words, alarms
// and leap settings cleared, and two seasons: CET_SLOT with the central
// European rule (UTC+1, summer time UTC+2 from the last Sunday of March
// 01:00 UTC to the last Sunday of October 01:00 UTC) and EMPTY_SLOT without
// an entry. Helpers read the register writes the I2C trace shows and decode
// DCF77 minutes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/config/config_file.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/time_leap.h"
#include "sim/board/i2c_bus.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"
#include "src/orb_util/utc_calendar.h"

namespace dcftest {

constexpr unsigned CET_SLOT = 81;
constexpr unsigned EMPTY_SLOT = 95;

// Seconds since 1970 of a UTC date and time.
inline int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// One register write of the trace: register number and value (little
// endian, as many bytes as were written).
struct RegWrite {
  uint16_t reg;
  uint32_t value;
  bool operator==(const RegWrite& o) const { return reg == o.reg && value == o.value; }
};
inline std::ostream& operator<<(std::ostream& os, const RegWrite& w) {
  return os << "reg " << w.reg << " = " << w.value;
}

// Value of the BCD field of `count` bits from `first` in a string of bits
// (least significant first).
inline int BcdField(const std::string& bits, int first, int count) {
  int raw = 0;
  for (int i = count - 1; i >= 0; --i) raw = raw << 1 | (bits[first + i] == '1' ? 1 : 0);
  return (raw >> 4) * 10 + (raw & 0xf);
}

class DCFTest : public hwtest::HwTest {
 protected:
  void SetUp() override {
    hwtest::HwTest::SetUp();
    ConfigureFpga();
    ResetShared();
    PutCET(CET_SLOT);
    ClearSlot(EMPTY_SLOT);
    sim::ClearI2cTrace();
  }
  void TearDown() override {
    ClearSlot(CET_SLOT);
    ClearSlot(EMPTY_SLOT);
    CloseConfigFile();
    lProdORBFeatureSet = 0;
    ResetShared();
    hwtest::HwTest::TearDown();
  }

  static void ResetShared() {
    lORBState.store(0);
    lConfigChanged.store(0);
    ClearAllAlarms(stAlarm);
    SetLeapSettings(0, 0);
  }
  // The central European season in a slot of the table in use.
  static void PutCET(unsigned slot) {
    tstSeasonTableEntry cet{};
    cet.stEntry.byType = SEASON_TYPE_YEARLY;
    cet.stEntry.lStdOffset = 60;
    cet.stEntry.lShift = 60;
    SetSeasonDates(cet.stEntry, tstSeasonDate{3, -1, 0, 120}, tstSeasonDate{10, -1, 0, 180});
    uint8_t record[SEASON_RECORD_SIZE];
    EncodeSeasonRecord(cet, record);
    FillSeasonEntry(record, slot);
  }
  static void ClearSlot(unsigned slot) {
    const uint8_t empty[SEASON_RECORD_SIZE] = {};
    FillSeasonEntry(empty, slot);
  }
  // Loads a configuration file of the ORB variant with these sections.
  void Configure(const std::string& sections) {
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    WriteFile(ORB_CONFIG_FILE, sections);
    ASSERT_EQ(OpenConfigFile(), 0);
  }

  // The FPGA register writes since the trace was last cleared, in order.
  static std::vector<RegWrite> Writes() {
    std::vector<RegWrite> writes;
    for (const std::vector<uint8_t>& m : WritesTo(kFpgaSlave)) {
      if (m.size() < 3) continue;
      uint32_t value = 0;
      for (size_t i = m.size() - 1; i >= 2; --i) value = value << 8 | m[i];
      writes.push_back({static_cast<uint16_t>(m[0] << 8 | m[1]), value});
    }
    return writes;
  }
  // The same, clearing the trace.
  static std::vector<RegWrite> TakeWrites() {
    std::vector<RegWrite> writes = Writes();
    sim::ClearI2cTrace();
    return writes;
  }
  // The values written to one register, in order; clears the trace.
  static std::vector<uint32_t> TakeValues(uint16_t reg) {
    std::vector<uint32_t> values;
    for (const RegWrite& w : TakeWrites()) {
      if (w.reg == reg) values.push_back(w.value);
    }
    return values;
  }
  static bool Alarm(int n) { return IsAlarmSet(stAlarm, n); }
};

// The minute that pulse lengths (100 short, 200 long) of seconds 0..58 send,
// as a string of '0' and '1'; '?' for any other length.
inline std::string MinuteOfPulses(const std::vector<uint32_t>& pulses) {
  std::string bits;
  for (uint32_t p : pulses) bits += p == 100 ? '0' : p == 200 ? '1' : '?';
  return bits;
}

}  // namespace dcftest
