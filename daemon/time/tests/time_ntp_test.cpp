// The time thread's NTP functions on a simulated board: the sample and
// reference-clock records as bytes, missing devices, the first time from a
// server, the drift file, the published NTP source, and what the thread
// takes from the status record.
#include "daemon/time/time_ntp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "daemon/core/feature_set.h"
#include "daemon/core/language_table.h"
#include "daemon/time/tests/ntp_status_records.h"
#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_ntp_status.h"
#include "shared_data/data_offsets.h"

namespace {

using timetest::Address;
using timetest::Assoc;
using timetest::TimeStateTest;

// Both own-clock addresses publish as the reference-clock text; kOwnClock is also passed over for
// the peer stratum and the slave peer.
const uint32_t kOwnClock = Address(127, 127, 250, 0);
const uint32_t kOwnClockShm = Address(127, 127, 28, 0);
const uint32_t kServerA = Address(192, 0, 2, 1);
const uint32_t kServerB = Address(192, 0, 2, 2);
const uint32_t kServerC = Address(192, 0, 2, 3);

// TearDown clears the menu tables, the feature set and the global NTP record stNTPData, so lValid
// or byLeap set in one test never reaches the next.
class TimeNTPTest : public TimeStateTest {
 protected:
  void TearDown() override {
    ClearMenuTables();
    lProdORBFeatureSet = 0;
    stNTPData = tstNTPData{};
    TimeStateTest::TearDown();
  }
  bool Journaled(const std::string& text) { return hwtest::FileHolds(board().StatePath(sim::kJournal), text); }
  // Reads length bytes at offset of the config data area into a string of that size, so the
  // padding takes part in the comparison.
  std::string AreaText(int32_t offset, int32_t length) {
    std::string text(static_cast<size_t>(length), '\0');
    poConfigData->GetConfigData(offset, &text[0], length);
    return text;
  }
  // Sets the feature bits, then writes and loads a language file holding the two TIMEINFO_MENU
  // texts that FillNTPState publishes.
  void LoadLanguage() {
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    WriteFile("/orbapp/bin/Language0.res", "[TIMEINFO_MENU]\nAntenna=Reference clock\nNoSource=no NTP source\n");
    ASSERT_TRUE(InitMenuTables(0));
  }
};

TEST_F(TimeNTPTest, SampleRecordIsDecodedAndANewSampleIsNeededForTheNext) {
  // Layout as these bytes place it: byte 1 sample type, bytes 4 to 7 and 8 to 11 the seconds and
  // microseconds as little-endian words, byte 56 stratum, byte 58 reach; -2 read back shows the
  // offsets are signed.
  uint8_t record[NTP_SAMPLE_RECORD_SIZE] = {};
  record[1] = 3;
  timetest::PutLE(record + 4, static_cast<uint32_t>(-2));
  timetest::PutLE(record + 8, static_cast<uint32_t>(-123456));
  record[56] = 2;
  record[58] = 0x7f;
  ASSERT_EQ(sim::PutNtpSample(board(), record), 0);
  tstNTPSample sample;
  ASSERT_EQ(GetNTPSample(&sample), 0);
  EXPECT_EQ(sample.bySampleType, 3);
  EXPECT_EQ(sample.lOffsetS, -2);
  EXPECT_EQ(sample.lOffsetUs, -123456);
  EXPECT_EQ(sample.byStratum, 2);
  EXPECT_EQ(sample.byReach, 0x7f);
  // Nothing new: the read comes back short.
  EXPECT_EQ(GetNTPSample(&sample), -1);
  // A short read returns -1 without a log line, unlike a device that cannot be opened.
  EXPECT_FALSE(Logged("GetNTPSample"));
}

TEST_F(TimeNTPTest, RefclockRecordCarriesStratumLeapAndId) {
  // One call writes one record: stratum 5 in byte 0, the leap value in byte 1 (2 here) and the id
  // from byte 2, its NUL included.
  ASSERT_EQ(SetRefclockInfo(5, NTP_LEAP_DELETE, NTP_REFCLOCK_ID), 0);
  const auto state = sim::ReadState<sim::RefclockState>(board(), sim::RefclockState::kFile);
  EXPECT_EQ(state.writes, 1u);
  const uint8_t expected[NTP_REFCLOCK_RECORD_SIZE] = {5, 2, 'O', 'R', 'B', 0};
  EXPECT_EQ(std::memcmp(state.record, expected, sizeof expected), 0);
}

TEST_F(TimeNTPTest, MissingDevicesAreLoggedAndGiveNothing) {
  // With both device nodes gone, each function returns -1 and logs which device it could not open.
  for (const char* device : {NTP_INFO_DEVICE, NTP_STATE_DEVICE}) {
    ASSERT_EQ(::unlink(HostPath(device).c_str()), 0) << device;
  }
  tstNTPSample sample;
  EXPECT_EQ(GetNTPSample(&sample), -1);
  EXPECT_TRUE(Logged("ERROR: GetNTPSample: Can't open NTP_INFO_DEVICE"));
  EXPECT_EQ(SetRefclockInfo(16, 0, NTP_REFCLOCK_ID), -1);
  EXPECT_TRUE(Logged("ERROR: SetRefclockInfo: Can't open NTP_STATE_DEVICE"));
}

TEST_F(TimeNTPTest, FirstTimeServerIsOneQuotedWordAndControlCharactersAreRefused) {
  // The server goes to ntpdate -b inside single quotes, so the command holds it as one word.
  SetFirstTimeNTP("192.0.2.1");
  EXPECT_TRUE(Journaled("/orbapp/bin/ntpdate -b '192.0.2.1'"));
  EXPECT_TRUE(Logged("INFO:  ... SetFirstTimeNTP! 192.0.2.1"));
  // The semicolon stays inside the quotes as part of the address.
  SetFirstTimeNTP("a;reboot");
  EXPECT_TRUE(Journaled("/orbapp/bin/ntpdate -b 'a;reboot'"));
  // A newline is refused: an error is logged and no command carries it.
  SetFirstTimeNTP("b\nreboot");
  EXPECT_FALSE(Journaled("reboot\n"));
  EXPECT_TRUE(Logged("ERROR: SetFirstTimeNTP: server address refused"));
}

TEST_F(TimeNTPTest, DriftFileIsResetWithMode0644) {
  // A 0600 file with a drift value becomes 0.0 with mode 0644.
  WriteFile(NTP_DRIFT_FILE, "-12.345\n");
  ASSERT_EQ(::chmod(HostPath(NTP_DRIFT_FILE).c_str(), 0600), 0);
  InitNTPDriftFile();
  EXPECT_EQ(ReadFile(NTP_DRIFT_FILE), "0.0\n");
  struct stat st {};
  ASSERT_EQ(::stat(HostPath(NTP_DRIFT_FILE).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  ASSERT_EQ(::unlink(HostPath(NTP_DRIFT_FILE).c_str()), 0);
  // A directory at the path makes the open fail, reported on stderr.
  ASSERT_EQ(::mkdir(HostPath(NTP_DRIFT_FILE).c_str(), 0755), 0);
  testing::internal::CaptureStderr();
  InitNTPDriftFile();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("NTP_DRIFT_FILE open"), std::string::npos);
}

TEST_F(TimeNTPTest, PublishedSourceForOwnClockAddressAndNoSystemPeer) {
  LoadLanguage();
  tstNTPData data{};
  data.lValid = 1;
  data.lFrequency = -12345;
  data.astAssoc[0] = Assoc(NTP_SEL_SYSPEER, kServerA, 2, -350);
  data.astAssoc[0].lJitterUs = 42;
  data.astAssoc[0].lReach = 0377;
  struct Case {
    uint32_t address;
    const char* text;
  };
  // A server is published dotted and both own-clock addresses as the language text; the numeric
  // fields are the same whatever the address.
  for (const Case& c : {Case{kServerA, "192.0.2.1"}, Case{kOwnClock, "Reference clock"},
                        Case{kOwnClockShm, "Reference clock"}}) {
    data.astAssoc[0].ulSrcAdr = c.address;
    FillNTPState(&data);
    EXPECT_EQ(AreaText(OFS_TINFO_NTP_SOURCE, 64), std::string(c.text) + std::string(64 - std::strlen(c.text), ' '));
    EXPECT_EQ(AreaLong(OFS_TINFO_NTP_OFFSET), -350);
    EXPECT_EQ(AreaLong(OFS_TINFO_NTP_JITTER), 42);
    EXPECT_EQ(AreaByte(OFS_TINFO_NTP_STRATUM), 2);
    EXPECT_EQ(AreaLong(OFS_TINFO_NTP_FREQ), -12345);
    EXPECT_EQ(AreaByte(OFS_TINFO_NTP_REACH), 0377);
  }
  // Without a system peer, and with a record that is not valid.
  const std::string none = "no NTP source" + std::string(64 - 13, ' ');
  // A candidate is no system peer, so the no-source text is published and every numeric field goes
  // to 0.
  data.astAssoc[0].lSelection = NTP_SEL_CANDIDATE;
  FillNTPState(&data);
  EXPECT_EQ(AreaText(OFS_TINFO_NTP_SOURCE, 64), none);
  for (int32_t slot : {OFS_TINFO_NTP_OFFSET, OFS_TINFO_NTP_JITTER, OFS_TINFO_NTP_FREQ}) EXPECT_EQ(AreaLong(slot), 0);
  EXPECT_EQ(AreaByte(OFS_TINFO_NTP_STRATUM), 0);
  EXPECT_EQ(AreaByte(OFS_TINFO_NTP_REACH), 0);
  data.astAssoc[0].lSelection = NTP_SEL_SYSPEER;
  // lValid 0 gives the no-source text even with a system peer.
  data.lValid = 0;
  FillNTPState(&data);
  EXPECT_EQ(AreaText(OFS_TINFO_NTP_SOURCE, 64), none);
}

TEST_F(TimeNTPTest, StrataAndTheSlavePeerComeFromTheListedAssociations) {
  tstNTPData data{};
  data.lValid = 1;
  data.astAssoc[0] = Assoc(NTP_SEL_SYSPEER, kOwnClockShm, 1, 5);
  data.astAssoc[1] = Assoc(NTP_SEL_CANDIDATE, kServerA, 2, -900);
  data.astAssoc[2] = Assoc(NTP_SEL_CANDIDATE, kServerB, 3, 400);
  data.astAssoc[3] = Assoc(NTP_SEL_FALSETICKER, kServerC, 9, 10);
  data.astAssoc[4] = Assoc(NTP_SEL_BACKUP, kOwnClock, 12, 1);
  EXPECT_EQ(NTPSysPeerStratum(data), 1);
  // The highest stratum of the others that are neither falsetickers nor the own clock.
  EXPECT_EQ(NTPPeerStratum(data), 3);
  // Candidates come first: B (400 µs, stratum 3) is taken over A (-900 µs, stratum 2), and the
  // falseticker at 10 µs is passed over.
  tstNTPPeer peer = ChooseSlavePeer(data);
  ASSERT_TRUE(peer.bValid);
  EXPECT_EQ(peer.lOffsetUs, 400);
  EXPECT_EQ(peer.byStratum, 3);

  // Without candidates: the nearest backup or falseticker, never the own
  // clock nor stratum 16.
  data.astAssoc[1] = Assoc(NTP_SEL_BACKUP, kServerA, 16, 2);
  // The own clock at 1 µs and A at stratum 16 with 2 µs are skipped, so falseticker C at 10 µs
  // beats B at -30 µs; once C is at stratum 16, B remains.
  data.astAssoc[2] = Assoc(NTP_SEL_BACKUP, kServerB, 4, -30);
  peer = ChooseSlavePeer(data);
  ASSERT_TRUE(peer.bValid);
  EXPECT_EQ(peer.lOffsetUs, 10);
  EXPECT_EQ(peer.byStratum, 9);
  data.astAssoc[3].lStratum = 16;
  EXPECT_EQ(ChooseSlavePeer(data).lOffsetUs, -30);

  // Only the own clock: no peer stratum and no slave peer.
  tstNTPData own{};
  own.lValid = 1;
  own.astAssoc[0] = Assoc(NTP_SEL_SYSPEER, kOwnClock, 1, 0);
  EXPECT_EQ(NTPPeerStratum(own), 16);
  EXPECT_FALSE(ChooseSlavePeer(own).bValid);
  // As a candidate the own clock is no system peer, so the system-peer stratum is 16 too.
  own.astAssoc[0].lSelection = NTP_SEL_CANDIDATE;
  EXPECT_EQ(NTPSysPeerStratum(own), 16);
  // A record that is not valid gives nothing.
  data.lValid = 0;
  EXPECT_EQ(NTPSysPeerStratum(data), 16);
  EXPECT_EQ(NTPPeerStratum(data), 16);
  EXPECT_FALSE(ChooseSlavePeer(data).bValid);
}

TEST_F(TimeNTPTest, LeapIndicatorOnlyFromAValidRecord) {
  // NTPLeapIndicator reads the global stNTPData: 0 while lValid is 0, whatever byLeap holds, then
  // byLeap as it stands.
  stNTPData.byLeap = 1;
  EXPECT_EQ(NTPLeapIndicator(), 0);
  stNTPData.lValid = 1;
  EXPECT_EQ(NTPLeapIndicator(), 1);
  stNTPData.byLeap = 2;
  EXPECT_EQ(NTPLeapIndicator(), 2);
}

}  // namespace
