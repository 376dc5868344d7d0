// The status query into the 520-byte record against a fake daemon: the
// system part, the selection codes, the place of the system peer, the
// entries that are not stored, the refid of a reference clock, and a
// failed association query.
#include "src/ntpq/ntp_data.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/testing/sim_root.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"
#include "src/ntpq/ntp_query.h"
#include "src/ntpq/tests/fake_server.h"
#include "src/ntpq/tests/response_builder.h"

namespace ntpq {
namespace {

// Status words of an association by selection code (bits 8 to 10).
constexpr uint16_t kReject = 0x9014, kFalse = 0x9114, kExcess = 0x9214, kOutlier = 0x9314, kCandidate = 0x9414,
                   kBackup = 0x9514, kSysPeer = 0x9614, kPps = 0x9714;

// One association of the fake daemon: its identifier, its status word in the list and its variable
// text.
struct FakeAssoc {
  uint16_t id;
  uint16_t status;
  std::string vars;
  bool known = true;  // false: the daemon answers "unknown association"
};

// For n = 2 the offset -2.2505 becomes -2250, because thousandths are cut toward zero. The delay
// 0.299 becomes 299 and the jitter 2.0 becomes 2000. The source address is 127.0.0.n and the
// stratum is n.
std::string PeerVars(int n, const std::string& refid = "127.0.0.1") {
  return "srcadr=127.0.0." + std::to_string(n) + ", srcport=123, stratum=" + std::to_string(n) +
         ", refid=" + refid + ",\r\nreach=0377, offset=-" + std::to_string(n) + ".2505, delay=0." +
         std::to_string(n) + "99, jitter=" + std::to_string(n) + ".0, leap=3, version=4";
}

class NtpDataTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    ASSERT_TRUE(sim::SetWorldSpeed(*sim::BoundWorld(), 1000 * sim::kSpeedUnit));
  }

  // Queries a fake daemon with these associations (listed in this order).
  int Query(const std::vector<FakeAssoc>& assocs, tstNTPData* data, uint8_t status_version = 2) {
    // A status request gets the whole list in one datagram with the chosen version. Association 0
    // gets the system text, or error code 1 when system_fails_ is set. An association that is
    // unknown or has known=false gets error code 4.
    FakeServer server([&](const Request& r, int) {
      if (r.opcode == kOpReadStatus) {
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        for (const FakeAssoc& a : assocs) pairs.emplace_back(a.id, a.status);
        Fragment f{r.sequence, r.opcode, 0, StatusList(pairs), false};
        f.version = status_version;
        return std::vector<std::string>{Datagram(f)};
      }
      uint16_t error = 0x0400;
      if (r.assoc == 0) {
        if (!system_fails_) return Fragments(r.sequence, r.opcode, 0, system_, 100);
        error = 0x0100;
      }
      for (const FakeAssoc& a : assocs) {
        // The association's status word is also carried in its response.
        if (a.id == r.assoc && a.known) return Fragments(r.sequence, r.opcode, a.id, a.vars, 100, a.status);
      }
      Fragment f{r.sequence, r.opcode, 0, "", false, error, r.assoc};
      f.error = true;
      return std::vector<std::string>{Datagram(f)};
    });
    EXPECT_TRUE(server.ok());
    ControlClient client;
    EXPECT_TRUE(client.Open("127.0.0.1", server.Service().c_str()));
    ::testing::internal::CaptureStderr();
    int rc = QueryNTPData(client, data);
    err_ = ::testing::internal::GetCapturedStderr();
    requests_ = server.Requests();
    return rc;
  }

  // The stored version drops the leading "ntpd " and keeps 40 characters. leap=01 gives 1,
  // frequency -12.3456 gives -12345 and stability 0.042 gives 42.
  std::string system_ =
      "version=\"ntpd 4.2.8p15@1.3728-o Wed Sep 23 11:46:38 UTC 2020 (1) with a long tail\",\r\n"
      "processor=\"x86_64\", system=\"Linux\", leap=01, stratum=3, precision=-23,\r\n"
      "offset=0.5, frequency=-12.3456, stability=0.042, sys_jitter=0.001";
  bool system_fails_ = false;
  std::string err_;
  std::vector<Request> requests_;
};

TEST_F(NtpDataTest, NoAssociationsIsValidAndEmpty) {
  tstNTPData data;
  // Two requests are made: the system variables and the empty association list.
  ASSERT_EQ(Query({}, &data), 1);
  EXPECT_EQ(data.lValid, 1);
  EXPECT_EQ(data.lFrequency, -12345);
  EXPECT_EQ(data.lStability, 42);
  EXPECT_EQ(data.lStratum, 3);
  EXPECT_STREQ(data.szVersion, "4.2.8p15@1.3728-o Wed Sep 23 11:46:38 UT");  // 40 characters
  EXPECT_EQ(data.byLeap, 1);
  for (const tstNTPAssoc& e : data.astAssoc) {
    EXPECT_EQ(e.lSelection, NTP_SEL_NONE);
    EXPECT_EQ(e.ulSrcAdr, 0u);
    EXPECT_EQ(e.lStratum, 16);
  }
  EXPECT_EQ(err_, "");
  EXPECT_EQ(requests_.size(), 2u);
}

TEST_F(NtpDataTest, AssociationFieldsAndCaps) {
  // Stratum 99 is capped at 16. A version without the "ntpd " prefix is stored empty, and
  // frequency 1 becomes 1000.
  system_ = "stratum=99, version=short, frequency=1";
  tstNTPData data;
  // For association 6, stratum 40 is capped at 16, refid GPS is no address so ParseAddress gives
  // all ones, and reach 0xf is read as hexadecimal 15. For association 5, reach 0377 is octal 255.
  ASSERT_EQ(Query({{5, kSysPeer, PeerVars(2)}, {6, kCandidate, "stratum=40, refid=GPS, reach=0xf"}}, &data), 1);
  EXPECT_EQ(data.lStratum, 16);
  EXPECT_STREQ(data.szVersion, "");
  EXPECT_EQ(data.lFrequency, 1000);
  const tstNTPAssoc& peer = data.astAssoc[0];
  EXPECT_EQ(peer.lSelection, NTP_SEL_SYSPEER);
  EXPECT_EQ(peer.ulSrcAdr, htonl(0x7F000002u));
  EXPECT_EQ(peer.ulRefId, htonl(0x7F000001u));
  EXPECT_EQ(peer.lStratum, 2);
  EXPECT_EQ(peer.lReach, 255);
  EXPECT_EQ(peer.lOffsetUs, -2250);
  EXPECT_EQ(peer.lDelayUs, 299);
  EXPECT_EQ(peer.lJitterUs, 2000);
  const tstNTPAssoc& clock = data.astAssoc[1];
  EXPECT_EQ(clock.lSelection, NTP_SEL_CANDIDATE);
  EXPECT_EQ(clock.lStratum, 16);
  EXPECT_EQ(clock.ulRefId, 0xFFFFFFFFu) << "a reference clock's code is no address";
  EXPECT_EQ(clock.lReach, 15);
}

TEST_F(NtpDataTest, SystemPeerAfterTwoCandidatesGoesFirst) {
  tstNTPData data;
  // Listed out of order: the query sorts by identifier.
  ASSERT_EQ(Query({{12, kSysPeer, PeerVars(3)}, {11, kCandidate, PeerVars(2)}, {10, kCandidate, PeerVars(1)}},
                  &data),
            1);
  EXPECT_EQ(data.astAssoc[0].lSelection, NTP_SEL_SYSPEER);
  EXPECT_EQ(data.astAssoc[0].ulSrcAdr, htonl(0x7F000003u));
  EXPECT_EQ(data.astAssoc[1].ulSrcAdr, htonl(0x7F000001u));
  EXPECT_EQ(data.astAssoc[2].ulSrcAdr, htonl(0x7F000002u));
  EXPECT_EQ(data.astAssoc[1].lSelection, NTP_SEL_CANDIDATE);
  EXPECT_EQ(data.astAssoc[3].lSelection, NTP_SEL_NONE);
  ASSERT_EQ(requests_.size(), 5u);
  EXPECT_EQ(requests_[2].assoc, 10);
  EXPECT_EQ(requests_[4].assoc, 12);
}

// Six others besides the system peer: the sixth by identifier is read but
// not stored; '.', '-' and 'o' take no entry.
TEST_F(NtpDataTest, SixthOtherAndUnlistedCodesAreNotStored) {
  tstNTPData data;
  // The stored entries are 2, 3, 5, 7, 8 after system peer 9. Candidate 10 comes after them by
  // identifier and is left out, while 1, 4 and 6 carry codes that take no entry.
  ASSERT_EQ(Query({{1, kExcess, PeerVars(1)},
                   {2, kReject, PeerVars(2)},
                   {3, kFalse, PeerVars(3)},
                   {4, kOutlier, PeerVars(4)},
                   {5, kBackup, PeerVars(5)},
                   {6, kPps, PeerVars(6)},
                   {7, kCandidate, PeerVars(7)},
                   {8, kCandidate, PeerVars(8)},
                   {9, kSysPeer, PeerVars(9)},
                   {10, kCandidate, PeerVars(10)}},
                  &data),
            1);
  const struct {
    int32_t selection;
    uint32_t host;
  } expected[NTP_MAX_ASSOC] = {{NTP_SEL_SYSPEER, 9},     {NTP_SEL_REJECTED, 2},  {NTP_SEL_FALSETICKER, 3},
                               {NTP_SEL_BACKUP, 5},      {NTP_SEL_CANDIDATE, 7}, {NTP_SEL_CANDIDATE, 8}};
  for (int k = 0; k < NTP_MAX_ASSOC; ++k) {
    EXPECT_EQ(data.astAssoc[k].lSelection, expected[k].selection) << k;
    EXPECT_EQ(data.astAssoc[k].ulSrcAdr, htonl(0x7F000000u + expected[k].host)) << k;
  }
  // Twelve requests: the system variables, the list and ten associations.
  EXPECT_EQ(requests_.size(), 12u) << "every association is read";
}

// Below control message version 2 the selection has two bits: " .+*".
TEST_F(NtpDataTest, OldVersionSelectionCodes) {
  tstNTPData data;
  // In version 1 only bits 8 and 9 count. 0x0300 is code 3, the system peer, and 0x0200 is code 2,
  // a candidate. 0x0100 is code 1 and takes no entry. 0x0400 has both bits clear, so it is code 0
  // and rejected.
  ASSERT_EQ(Query({{1, 0x0300, PeerVars(1)}, {2, 0x0200, PeerVars(2)}, {3, 0x0100, PeerVars(3)},
                   {4, 0x0400, PeerVars(4)}},
                  &data, 1),
            1);
  EXPECT_EQ(data.astAssoc[0].lSelection, NTP_SEL_SYSPEER);
  EXPECT_EQ(data.astAssoc[0].ulSrcAdr, htonl(0x7F000001u));
  EXPECT_EQ(data.astAssoc[1].lSelection, NTP_SEL_CANDIDATE);
  EXPECT_EQ(data.astAssoc[2].lSelection, NTP_SEL_REJECTED) << "bit 10 is not part of the old code";
  EXPECT_EQ(data.astAssoc[2].ulSrcAdr, htonl(0x7F000004u));
  EXPECT_EQ(data.astAssoc[3].lSelection, NTP_SEL_NONE);
}

// An association that went away between the list and its query: the query
// ends with 0 at once, the system part stays valid.
TEST_F(NtpDataTest, FailedAssociationQueryStopsAtOnce) {
  tstNTPData data;
  // Association 3 answers error code 4. Association 2 is already stored, and association 4 is
  // never asked.
  ASSERT_EQ(Query({{2, kSysPeer, PeerVars(2)}, {3, kCandidate, "", false}, {4, kCandidate, PeerVars(4)}}, &data), 0);
  EXPECT_EQ(data.lValid, 1);
  EXPECT_EQ(data.lStratum, 3);
  EXPECT_EQ(data.astAssoc[0].ulSrcAdr, htonl(0x7F000002u));
  EXPECT_EQ(data.astAssoc[1].lSelection, NTP_SEL_NONE);
  EXPECT_EQ(err_, "***Association ID 3 unknown to server\n");
  // Four requests: the system variables, the list, association 2 and association 3.
  EXPECT_EQ(requests_.size(), 4u);
}

// The system variables cannot be read: nothing valid, 0.
TEST_F(NtpDataTest, SystemErrorGivesInvalidRecord) {
  tstNTPData data;
  system_fails_ = true;
  // With the system read failing, the record stays cleared, with lValid 0 and every entry unused.
  EXPECT_EQ(Query({{2, kSysPeer, PeerVars(2)}}, &data), 0);
  EXPECT_EQ(data.lValid, 0);
  EXPECT_EQ(data.astAssoc[0].lSelection, NTP_SEL_NONE);
  // Error code 1 in the status word produces this message.
  EXPECT_EQ(err_, "***Server disallowed request (authentication?)\n");
}

}  // namespace
}  // namespace ntpq
