// GetNTPData against the real ntpsec daemon in a private network namespace
// (root only): every field of the record is what ntpq shows for the same
// daemon, read just before and just after.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <map>
#include <sstream>
#include <string>

#include "sim/testing/sim_root.h"
#include "src/ntpq/ntp_data.h"
#include "src/ntpq/tests/ntpsec_namespace.h"

namespace ntpq {
namespace {

// ntpq's printout: the system variables and those of each association.
struct NtpqView {
  std::string system;
  std::map<std::string, std::string> assocs;  // by srcadr
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The value ntpq printed for name ("" when missing); quotes removed.
std::string Value(const std::string& block, const std::string& name) {
  const std::string key = name + "=";
  for (size_t at = block.find(key); at != std::string::npos; at = block.find(key, at + 1)) {
    if (at > 0 && block[at - 1] != ',' && !std::isspace(static_cast<unsigned char>(block[at - 1]))) continue;
    size_t from = at + key.size();
    if (from < block.size() && block[from] == '"') {
      size_t end = block.find('"', from + 1);
      return block.substr(from + 1, end == std::string::npos ? std::string::npos : end - from - 1);
    }
    size_t end = block.find_first_of(", \r\n", from);
    return block.substr(from, end == std::string::npos ? std::string::npos : end - from);
  }
  return "";
}

NtpqView ParseView(const std::string& text) {
  NtpqView view;
  size_t at = text.find("\n@assoc ");
  view.system = text.substr(0, at);
  while (at != std::string::npos) {
    size_t next = text.find("\n@assoc ", at + 1);
    std::string block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::string srcadr = Value(block, "srcadr");
    if (!srcadr.empty()) view.assocs[srcadr] = block;
    at = next;
  }
  return view;
}

int64_t Thousandths(const std::string& text) { return std::llround(std::strtod(text.c_str(), nullptr) * 1000.0); }

// A value read by GetNTPData between two ntpq readings, in thousandths
// (the record cuts toward zero: one unit of slack).
void ExpectBetween(int32_t got, const std::string& before, const std::string& after, const std::string& what) {
  int64_t a = Thousandths(before);
  int64_t b = Thousandths(after);
  EXPECT_GE(got, std::min(a, b) - 1) << what << " before " << before << " after " << after;
  EXPECT_LE(got, std::max(a, b) + 1) << what << " before " << before << " after " << after;
}

int32_t SelectionOfStatus(const std::string& status_hex) {
  static const int32_t kCodes[8] = {NTP_SEL_REJECTED,  NTP_SEL_FALSETICKER, NTP_SEL_NONE,    NTP_SEL_NONE,
                                    NTP_SEL_CANDIDATE, NTP_SEL_BACKUP,      NTP_SEL_SYSPEER, NTP_SEL_NONE};
  return kCodes[(std::strtoul(status_hex.c_str(), nullptr, 16) >> 8) & 7];
}

// A simulated device root gives the query its device clock.
class NtpsecQueryTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
    ntpsec_ = ORB_NTPSEC_DIR;
    if (::access((ntpsec_ + "/usr/sbin/ntpd").c_str(), X_OK) != 0) {
      GTEST_SKIP() << "ntpsec's ntpd not unpacked (scripts/install-deps.sh)";
    }
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3 for ntpq";
    // A veth pair must not make the kernel load a module.
    if (::access("/sys/module/veth", F_OK) != 0 &&
        std::system("zcat /proc/config.gz 2>/dev/null | grep -qx CONFIG_VETH=y") != 0) {
      GTEST_SKIP() << "veth neither built into the kernel nor loaded";
    }
    char dir[] = "/tmp/ntpq-ntpsec-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    work_ = dir;
  }
  void TearDown() override {
    space_.reset();  // kills what is left of the namespace
    if (!work_.empty()) std::system(("rm -rf '" + work_ + "'").c_str());
    SimRootTest::TearDown();
  }

  std::string ntpsec_;
  std::string work_;
  std::unique_ptr<NtpsecNamespace> space_;
};

TEST_F(NtpsecQueryTest, RecordMatchesNtpq) {
  space_ = std::make_unique<NtpsecNamespace>(ntpsec_, work_);
  ASSERT_EQ(space_->Run(60), 0) << ReadAll(work_ + "/error") << ReadAll(work_ + "/a.log");
  std::string bytes = ReadAll(work_ + "/record.bin");
  tstNTPData data;
  int result = 0;
  ASSERT_EQ(bytes.size(), sizeof data + sizeof result);
  std::memcpy(&data, bytes.data(), sizeof data);
  std::memcpy(&result, bytes.data() + sizeof data, sizeof result);
  const NtpqView before = ParseView(ReadAll(work_ + "/ntpq-before.txt"));
  const NtpqView after = ParseView(ReadAll(work_ + "/ntpq-after.txt"));
  SCOPED_TRACE(ReadAll(work_ + "/ntpq-before.txt"));

  EXPECT_EQ(result, 1);
  EXPECT_EQ(data.lValid, 1);
  EXPECT_EQ(data.lStratum, std::stoi(Value(before.system, "stratum")));
  EXPECT_EQ(data.byLeap, std::stoi(Value(before.system, "leap")));
  ExpectBetween(data.lFrequency, Value(before.system, "frequency"), Value(after.system, "frequency"), "frequency");
  ExpectBetween(data.lStability, Value(before.system, "stability"), Value(after.system, "stability"), "stability");
  // "ntpd ntpsec-1.2.2": the text after the daemon's name.
  EXPECT_EQ(std::string(data.szVersion), Value(before.system, "version").substr(5, 40));

  // Entry 0 the system peer, then the others in the order of their
  // identifiers, every association ntpq lists with a stored code.
  ASSERT_EQ(before.assocs.size(), 3u);
  std::map<std::string, const tstNTPAssoc*> entries;
  for (const tstNTPAssoc& e : data.astAssoc) {
    if (e.lSelection == NTP_SEL_NONE) continue;
    in_addr a{e.ulSrcAdr};
    entries[inet_ntoa(a)] = &e;
  }
  EXPECT_EQ(data.astAssoc[0].lSelection, NTP_SEL_SYSPEER);
  for (const auto& [srcadr, block] : before.assocs) {
    SCOPED_TRACE(srcadr);
    const std::string& later = after.assocs.at(srcadr);
    int32_t selection = SelectionOfStatus(Value(block, "status"));
    ASSERT_EQ(selection, SelectionOfStatus(Value(later, "status"))) << "selection changed between the readings";
    if (selection == NTP_SEL_NONE) {
      EXPECT_EQ(entries.count(srcadr), 0u);
      continue;
    }
    ASSERT_EQ(entries.count(srcadr), 1u);
    const tstNTPAssoc& e = *entries[srcadr];
    EXPECT_EQ(e.lSelection, selection);
    EXPECT_EQ(e.lStratum, std::min(16, std::stoi(Value(block, "stratum"))));
    EXPECT_EQ(e.ulRefId, inet_addr(Value(block, "refid").c_str())) << Value(block, "refid");
    EXPECT_EQ(static_cast<uint32_t>(e.lReach), std::strtoul(Value(block, "reach").c_str(), nullptr, 8))
        << Value(block, "reach");
    ExpectBetween(e.lOffsetUs, Value(block, "offset"), Value(later, "offset"), "offset");
    ExpectBetween(e.lDelayUs, Value(block, "delay"), Value(later, "delay"), "delay");
    ExpectBetween(e.lJitterUs, Value(block, "jitter"), Value(later, "jitter"), "jitter");
  }
  // The unreachable server: no time, its refid a code.
  ASSERT_EQ(entries.count("198.18.0.4"), 1u);
  EXPECT_EQ(entries["198.18.0.4"]->lReach, 0);
  EXPECT_EQ(entries["198.18.0.4"]->ulRefId, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ntpq
