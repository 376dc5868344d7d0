// The mode-6 client against a fake server: reassembly of what arrives,
// datagrams that are not the answer, the server's errors, the time-outs
// (counted on the device clock of a simulated world running 1000 times
// faster than the host) and the one retry.
#include "src/ntpq/control_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sim/testing/sim_root.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"
#include "platform/clock.h"
#include "src/ntpq/socket_wait.h"
#include "src/ntpq/tests/fake_server.h"
#include "src/ntpq/tests/response_builder.h"

namespace ntpq {
namespace {

using Datagrams = std::vector<std::string>;

// Reads the device clock directly so the test measures elapsed device time independently of the
// code under test.
int64_t DeviceMonotonicNs() {
  timespec ts{};
  plat::DeviceClock().Monotonic(&ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Sixty quoted entries of 1240 bytes in all, each with a comma inside its quotes. The text needs
// several fragments, and ParseVariables must keep the quoted commas.
const std::string kLongList = [] {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "name" + std::to_string(i) + "=\"value, " + std::to_string(i) + "\",\r\n";
  return text;
}();

class ControlClientTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    // Device time runs 1000 times faster than the host here, so the client's 5-second time-outs
    // end after about 5 host milliseconds.
    ASSERT_TRUE(sim::SetWorldSpeed(*sim::BoundWorld(), 1000 * sim::kSpeedUnit));
  }

  // Reads the variables of assoc from a server with this handler; the
  // error output in *err.
  int Read(FakeServer::Handler handler, uint16_t assoc, std::string* text, std::string* err = nullptr) {
    // Each call replaces the previous server, so server_->Requests() afterwards reports only this
    // call's requests.
    server_ = std::make_unique<FakeServer>(std::move(handler));
    EXPECT_TRUE(server_->ok());
    ControlClient client;
    EXPECT_TRUE(client.Open("127.0.0.1", server_->Service().c_str()));
    ::testing::internal::CaptureStderr();
    int rc = client.ReadVariables(assoc, text);
    std::string output = ::testing::internal::GetCapturedStderr();
    if (err != nullptr) *err = output;
    return rc;
  }

  std::unique_ptr<FakeServer> server_;
};

TEST_F(ControlClientTest, RequestIsVersionTwoWithoutDataAndSequenceGrows) {
  FakeServer server([](const Request& r, int) {
    return Datagrams{Datagram({r.sequence, r.opcode, 0, "", false, 0, r.assoc})};
  });
  ASSERT_TRUE(server.ok());
  ControlClient client;
  ASSERT_TRUE(client.Open("127.0.0.1", server.Service().c_str()));
  std::string text;
  std::vector<AssocStatus> list;
  ASSERT_EQ(client.ReadVariables(0, &text), 0);
  ASSERT_EQ(client.ReadStatus(&list), 0);
  ASSERT_EQ(client.ReadVariables(3, &text), 0);
  std::vector<Request> seen = server.Requests();
  ASSERT_EQ(seen.size(), 3u);
  for (const Request& r : seen) {
    EXPECT_EQ(r.version, 2);
    // A request without data is only the header.
    EXPECT_EQ(r.size, 12u);
  }
  EXPECT_EQ(seen[0].opcode, kOpReadVariables);
  EXPECT_EQ(seen[1].opcode, kOpReadStatus);
  EXPECT_EQ(seen[2].assoc, 3);
  EXPECT_EQ(seen[1].sequence, seen[0].sequence + 1);
  EXPECT_EQ(seen[2].sequence, seen[1].sequence + 1);
}

TEST_F(ControlClientTest, FragmentsOutOfOrderAreReassembled) {
  std::string text;
  ASSERT_EQ(Read(
                [](const Request& r, int) {
                  Datagrams parts = Fragments(r.sequence, r.opcode, r.assoc, kLongList, 468);
                  // Reversing the fragments and then swapping the middle one to the front leaves
                  // no ordering for reassembly to depend on.
                  std::reverse(parts.begin(), parts.end());
                  std::swap(parts[0], parts[parts.size() / 2]);
                  return parts;
                },
                0, &text),
            0);
  EXPECT_EQ(text, kLongList);
  std::vector<Variable> vars = ParseVariables(text);
  ASSERT_EQ(vars.size(), 60u);
  EXPECT_EQ(vars[59].value, "value, 59");
}

// What is not the answer is dropped and the answer still read: old
// sequence numbers, another opcode, a short and an oversized datagram, an
// unpadded one, a duplicate and an overlapping fragment.
TEST_F(ControlClientTest, DatagramsThatAreNotTheAnswerAreDropped) {
  std::string text;
  ASSERT_EQ(Read(
                [](const Request& r, int) {
                  Datagrams parts = Fragments(r.sequence, r.opcode, r.assoc, kLongList, 400);
                  Datagrams all;
                  // A sequence one below the request's, as a late answer to an earlier request
                  // would carry.
                  all.push_back(Datagram({static_cast<uint16_t>(r.sequence - 1), r.opcode, 0, "x=1", false}));
                  all.push_back(Datagram({r.sequence, kOpReadStatus, 0, "x=2", false}));
                  // Three bytes are too short for a header, so DecodeHeader fails.
                  all.push_back(std::string("\x16\x82\x00", 3));
                  Fragment huge{r.sequence, r.opcode, 0, std::string(1500, 'h'), false};
                  all.push_back(Datagram(huge));
                  Fragment unpadded{r.sequence, r.opcode, 0, "x=4", false};
                  // With pad turned off, the datagram length is not a whole number of words, so
                  // the padding check drops it.
                  unpadded.pad = false;
                  all.push_back(Datagram(unpadded));
                  all.push_back(parts[0]);
                  // The second copy repeats parts[0]'s offset and is dropped as a duplicate.
                  all.push_back(parts[0]);
                  // This fragment reaches into stored data; because the result still equals
                  // kLongList, none of its 'o' bytes may land.
                  all.push_back(Datagram({r.sequence, r.opcode, 390, std::string(20, 'o'), true}));
                  all.insert(all.end(), parts.begin() + 1, parts.end());
                  return all;
                },
                0, &text),
            0);
  EXPECT_EQ(text, kLongList);
}

struct ErrorCase {
  uint16_t code;
  int result;
  const char* message;
};

TEST_F(ControlClientTest, ServerErrorsWithTheQueryProgramsWords) {
  const ErrorCase cases[] = {
      {0, kErrServer, "***Server returned an unspecified error\n"},
      {1, kErrServer - 1, "***Server disallowed request (authentication?)\n"},
      {2, kErrServer - 2, "***Server reports a bad format request packet\n"},
      {3, kErrServer - 3, "***Server reports a bad opcode in request\n"},
      {4, kErrServer - 4, "***Association ID 4711 unknown to server\n"},
      {5, kErrServer - 5, "***A request variable unknown to the server\n"},
      {6, kErrServer - 6, "***Server indicates a request variable was bad\n"},
      {9, kErrServer - 9, "***Server returns unknown error code 9\n"},
  };
  for (const ErrorCase& c : cases) {
    std::string text = "unchanged";
    std::string err;
    int rc = Read(
        [&c](const Request& r, int) {
          // The code goes into the high byte of the status word, the byte that Reassembly::Add
          // turns into kErrServer minus the code.
          Fragment f{r.sequence, r.opcode, 0, "", false, static_cast<uint16_t>(c.code << 8), r.assoc};
          f.error = true;
          return Datagrams{Datagram(f)};
        },
        4711, &text, &err);
    EXPECT_EQ(rc, c.result) << c.code;
    EXPECT_EQ(err, c.message) << c.code;
    EXPECT_EQ(text, "unchanged");
    // Read makes a new server for each case, so this count belongs to that case alone.
    EXPECT_EQ(server_->Requests().size(), 1u) << "an error is not retried";
  }
}

// Nothing the first time: the request goes once more with the same number.
TEST_F(ControlClientTest, TimeOutRetriedOnceWithTheSameSequence) {
  std::string text;
  std::string err;
  ASSERT_EQ(Read(
                [](const Request& r, int index) {
                  // The first request gets no answer; only the retry is served.
                  if (index == 0) return Datagrams{};
                  return Fragments(r.sequence, r.opcode, r.assoc, "a=1", 100);
                },
                0, &text, &err),
            0);
  EXPECT_EQ(text, "a=1");
  EXPECT_EQ(err, "");
  std::vector<Request> seen = server_->Requests();
  ASSERT_EQ(seen.size(), 2u);
  // After a plain time-out nothing arrived, so the same sequence number is reused.
  EXPECT_EQ(seen[1].sequence, seen[0].sequence);
}

// Part of an answer the first time: the retry gets a new number, so late
// fragments of the first answer cannot mix into the second.
TEST_F(ControlClientTest, IncompleteRetriedWithTheNextSequence) {
  std::string text;
  ASSERT_EQ(Read(
                [](const Request& r, int index) {
                  Datagrams parts = Fragments(r.sequence, r.opcode, r.assoc, kLongList, 468);
                  // The first answer loses its last fragment, so it can never be whole.
                  if (index == 0) parts.pop_back();
                  return parts;
                },
                0, &text),
            0);
  EXPECT_EQ(text, kLongList);
  std::vector<Request> seen = server_->Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].sequence, seen[0].sequence + 1);
}

TEST_F(ControlClientTest, TwoTimeOutsFailAfterTenDeviceSeconds) {
  std::string text;
  std::string err;
  const int64_t start = DeviceMonotonicNs();
  // Both attempts stay silent.
  EXPECT_EQ(Read([](const Request&, int) { return Datagrams{}; }, 0, &text, &err), kErrTimeout);
  const int64_t elapsed = DeviceMonotonicNs() - start;
  // Two waits of 5 device seconds each.
  EXPECT_GE(elapsed, 10000000000);
  // Counted on the host's clock the two waits would last 10 host seconds,
  // 10000 device seconds in this world.
  EXPECT_LT(elapsed, 5000000000000);
  EXPECT_EQ(err, "127.0.0.1: timed out, nothing received\n***Request timed out\n");
  EXPECT_EQ(server_->Requests().size(), 2u);
}

// The time thread waits for the daemon inside one pass: its liveness
// counter, counted up by the supervision meanwhile, is cleared while it
// waits, and only on its own thread.
TEST_F(ControlClientTest, WaitsKeepTheCallersLivenessCounterCleared) {
  // The counters start non-zero so that clearing them is visible.
  std::atomic<int> counter{149};
  std::atomic<int> other{149};
  std::string text;
  {
    KeepAliveWhileWaiting alive(&counter);
    // The guard on another thread sets and clears only that thread's pointer. This thread's guard
    // stays in force, and other is never touched because that thread never waits.
    std::thread([&] { KeepAliveWhileWaiting otherAlive(&other); }).join();
    EXPECT_EQ(Read([](const Request&, int) { return Datagrams{}; }, 0, &text), kErrTimeout);
  }
  EXPECT_EQ(counter.load(), 0);
  EXPECT_EQ(other.load(), 149);
  // Once the guard is gone, waits no longer clear the counter.
  counter = 149;
  EXPECT_EQ(Read([](const Request&, int) { return Datagrams{}; }, 0, &text), kErrTimeout);
  EXPECT_EQ(counter.load(), 149);
}

TEST_F(ControlClientTest, TwoIncompleteAnswersFail) {
  std::string text;
  std::string err;
  EXPECT_EQ(Read(
                [](const Request& r, int) {
                  // Every answer lacks its last fragment, so the retry ends incomplete as well.
                  Datagrams parts = Fragments(r.sequence, r.opcode, r.assoc, kLongList, 468);
                  parts.pop_back();
                  return parts;
                },
                0, &text, &err),
            kErrIncomplete);
  EXPECT_EQ(err, "127.0.0.1: timed out with incomplete data\n***Response from server was incomplete\n");
  EXPECT_EQ(server_->Requests().size(), 2u);
}

// A count beyond the datagram ends the answer as incomplete at once.
TEST_F(ControlClientTest, LyingCountIsIncomplete) {
  std::string text;
  std::string err;
  EXPECT_EQ(Read(
                [](const Request& r, int) {
                  Fragment f{r.sequence, r.opcode, 0, "a=1,", false};
                  // The header claims 400 bytes while only 4 are carried.
                  f.count = 400;
                  return Datagrams{Datagram(f)};
                },
                0, &text, &err),
            kErrIncomplete);
  // An incomplete answer is still retried once.
  EXPECT_EQ(server_->Requests().size(), 2u);
  EXPECT_NE(err.find("Response packet claims 400 octets payload, above 4 received\n"), std::string::npos);
  EXPECT_NE(err.find("***Response from server was incomplete\n"), std::string::npos);
}

TEST_F(ControlClientTest, EndlessMoreStreamExceedsTheBuffer) {
  std::string text;
  std::string err;
  EXPECT_EQ(Read(
                [](const Request& r, int) {
                  Datagrams all;
                  for (uint16_t i = 0; i < 40; ++i) {
                    // Forty contiguous 8-byte fragments all carry more=true, so none is ever last.
                    // The response can only end at a limit in Reassembly::Add, either the fragment
                    // table or the data size.
                    all.push_back(Datagram({r.sequence, r.opcode, static_cast<uint16_t>(i * 8), "abcdefgh", true}));
                  }
                  return all;
                },
                0, &text, &err),
            kErrTooMuch);
  EXPECT_EQ(err, "***Buffer size exceeded for returned data\n");
  // Exceeding a limit ends the query without a retry.
  EXPECT_EQ(server_->Requests().size(), 1u);
}

TEST_F(ControlClientTest, StatusListInResponseOrder) {
  FakeServer server([](const Request& r, int) {
    // The list is given as 9 then 3; the client must keep that order, not sort it.
    return Fragments(r.sequence, r.opcode, 0, StatusList({{9, 0x9614}, {3, 0x1234}}), 468);
  });
  ControlClient client;
  ASSERT_TRUE(client.Open("127.0.0.1", server.Service().c_str()));
  std::vector<AssocStatus> list;
  int version = 0;
  ASSERT_EQ(client.ReadStatus(&list, &version), 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, 9);
  EXPECT_EQ(list[0].status, 0x9614);
  EXPECT_EQ(list[1].id, 3);
  EXPECT_EQ(list[1].status, 0x1234);
  EXPECT_EQ(version, 2);
}

TEST_F(ControlClientTest, StatusListOfBrokenLengthFails) {
  // Six bytes cannot split into 4-byte entries of identifier and status.
  FakeServer server([](const Request& r, int) { return Fragments(r.sequence, r.opcode, 0, "abcdef", 468); });
  ControlClient client;
  ASSERT_TRUE(client.Open("127.0.0.1", server.Service().c_str()));
  std::vector<AssocStatus> list;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(client.ReadStatus(&list), kErrBadResponse);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "***Server returned 6 octets, should be multiple of 4\n");
}

TEST_F(ControlClientTest, OpenFailuresAndNoHost) {
  ControlClient client;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(client.Open("localhost", "123"));  // numeric hosts only
  EXPECT_FALSE(client.Open("127.0.0.1", "no-such-service"));
  std::string text;
  // After the failed Open calls, a read has no host and reports kErrSystem.
  EXPECT_EQ(client.ReadVariables(0, &text), kErrSystem);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("***No host open"), std::string::npos);
}

// A closed port answers with an ICMP error: the query fails at once.
TEST_F(ControlClientTest, RefusedPortFailsWithoutWaiting) {
  std::string service;
  {
    FakeServer gone([](const Request&, int) { return Datagrams{}; });
    // When gone is destroyed its socket closes, leaving the port unbound.
    service = gone.Service();
  }
  ControlClient client;
  ASSERT_TRUE(client.Open("127.0.0.1", service.c_str()));
  std::string text;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(client.ReadVariables(0, &text), kErrSystem);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Connection refused"), std::string::npos);
}

}  // namespace
}  // namespace ntpq
