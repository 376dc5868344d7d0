// Request-mode benchmark of the time-zone server: the server's own request
// loop (TZServerStep with the device environment, its 100 ms poll and its
// pause after answers) on the loopback interface of a temporary simulated
// device, and bursts of requests from many clients at once.
//
//   tzserver_bench [--bursts 100,300,1000] [--window MS] [--per-client N]
//                  [--pacing both|plain|drain]
//
// Each burst spreads its requests evenly over the window (default 1000 ms),
// from ceil(requests / per-client) clients (default 10 requests each, every
// client asking slots 1, 2, ... so that an answer names its request), half of
// them IPv4 (127.0.0.1) and half IPv6 (::1). It then waits 3 s for late
// answers and prints: requests, answered, lost, answers per second (over the
// time from the first request to the last answer), latency p50 / p99 / max.
// "plain" is one request per poll (answer, 10 ms, the next) with the
// kernel's default receive buffer, as the server was; "drain" is the server
// as it is: it answers all that queued up in a poll, from a receive buffer
// of 1 MiB (as far as net.core.rmem_max allows). Bounded: at most 5 bursts of at most 5000
// requests; everything stays on the loopback interface.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "daemon/outputs/tz_server_env.h"
#include "install/install_data.h"
#include "platform/backend.h"
#include "sim/root/file_util.h"
#include "sim/root/root_init.h"
#include "sim/root/sim_backend.h"
#include "src/orb_util/season_table.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxBursts = 5;
constexpr int kMaxRequests = 5000;
constexpr int kLateMs = 3000;

struct Result {
  int requests = 0;
  int answered = 0;
  double answers_per_s = 0;
  double p50_ms = 0, p99_ms = 0, max_ms = 0;
};

// A client: its requests are slots 1, 2, ...; the sender thread stores the
// time of each request (ns of the steady clock, 0 = not sent yet) before it
// sends it, the collecting thread reads it when the answer comes.
struct ClientSocket {
  int fd = -1;
  int family = AF_INET;
  int count = 0;  // requests sent (sender thread only)
  std::unique_ptr<std::atomic<int64_t>[]> sent_ns;
  std::vector<bool> answered;  // collecting thread only
};

int64_t Ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

int DefaultReceiveBuffer() {
  FILE* f = std::fopen("/proc/sys/net/core/rmem_default", "r");
  int value = 212992;
  if (f != nullptr) {
    if (std::fscanf(f, "%d", &value) != 1) value = 212992;
    std::fclose(f);
  }
  return value;
}

// The server: the real request loop in a thread of its own.
class Server {
 public:
  Server(int per_poll) {
    state_.stConfig.byMode = TZ_MODE_REQUEST;
    state_.byMode = TZ_MODE_REQUEST;
    for (int slot = 0; slot < TZ_SLOT_COUNT; ++slot) state_.stConfig.abyEntry[slot] = static_cast<uint8_t>(slot + 1);
    state_.nRequestsPerPoll = per_poll;
    state_.nState = TZ_STATE_SETUP;
    state_.stConfig.lMcastPort = 0;
    TZServerStep(state_, env_);  // opens the socket on a free port
    if (per_poll == 1 && env_.RequestSocket() >= 0) {
      // The plain pacing as it was: the kernel's default receive buffer.
      const int half = DefaultReceiveBuffer() / 2;  // the kernel doubles what it is given
      setsockopt(env_.RequestSocket(), SOL_SOCKET, SO_RCVBUF, &half, sizeof half);
    }
    sockaddr_in6 bound{};
    socklen_t size = sizeof bound;
    if (env_.RequestSocket() >= 0) getsockname(env_.RequestSocket(), reinterpret_cast<sockaddr*>(&bound), &size);
    port_ = ntohs(bound.sin6_port);
    thread_ = std::thread([this] {
      while (run_.load(std::memory_order_relaxed)) TZServerStep(state_, env_);
    });
  }
  ~Server() {
    run_.store(false, std::memory_order_relaxed);
    thread_.join();
  }
  uint16_t Port() const { return port_; }

 private:
  CTZServerDeviceEnv env_;
  tstTZServerState state_;
  uint16_t port_ = 0;
  std::atomic<bool> run_{true};
  std::thread thread_;
};

bool OpenClient(ClientSocket* c, int family, int per_client) {
  c->family = family;
  c->sent_ns = std::make_unique<std::atomic<int64_t>[]>(static_cast<size_t>(per_client));
  for (int k = 0; k < per_client; ++k) c->sent_ns[k].store(0);
  c->answered.assign(static_cast<size_t>(per_client), false);
  c->fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  return c->fd >= 0;
}

void Send(const ClientSocket& c, uint16_t port, uint16_t slot) {
  uint8_t request[TZ_REQUEST_MIN_LEN];
  BuildTZRequest(slot, request);
  if (c.family == AF_INET) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(c.fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  } else {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(port);
    to.sin6_addr = in6addr_loopback;
    sendto(c.fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
}

// Collects answers until `until`; latencies of the answered requests.
void Collect(std::vector<ClientSocket>& clients, Clock::time_point until, std::vector<double>* latency,
             Clock::time_point* last) {
  std::vector<pollfd> polls;
  for (const auto& c : clients) polls.push_back({c.fd, POLLIN, 0});
  while (Clock::now() < until) {
    const int wait = static_cast<int>(std::max(1.0, Ms(until - Clock::now())));
    if (poll(polls.data(), polls.size(), std::min(wait, 50)) <= 0) continue;
    for (size_t i = 0; i < polls.size(); ++i) {
      if ((polls[i].revents & POLLIN) == 0) continue;
      uint8_t answer[256];
      ssize_t n;
      while ((n = recv(clients[i].fd, answer, sizeof answer, 0)) > 0) {
        const auto now = Clock::now();
        tstTZEntryView view{};
        if (!DecodeTZEntryDatagram(answer, static_cast<size_t>(n), &view)) continue;
        const size_t k = static_cast<size_t>(view.bySlot) - 1;
        if (view.bySlot == 0 || k >= clients[i].answered.size() || clients[i].answered[k]) continue;
        const int64_t sent = clients[i].sent_ns[k].load(std::memory_order_acquire);
        if (sent == 0) continue;
        clients[i].answered[k] = true;
        latency->push_back(static_cast<double>(Ns(now) - sent) / 1e6);
        *last = now;
      }
    }
  }
}

Result Burst(int requests, int window_ms, int per_client, int per_poll) {
  Server server(per_poll);
  if (server.Port() == 0) {
    std::fprintf(stderr, "tzserver_bench: the server has no socket\n");
    std::exit(2);
  }
  const int count = (requests + per_client - 1) / per_client;
  std::vector<ClientSocket> clients(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!OpenClient(&clients[static_cast<size_t>(i)], i % 2 == 0 ? AF_INET : AF_INET6, per_client)) {
      std::perror("tzserver_bench: socket");
      std::exit(2);
    }
  }
  std::vector<double> latency;
  Clock::time_point last{};
  const auto start = Clock::now();
  // Request r goes at start + r * window / requests, from client r % count.
  std::thread sender([&] {
    for (int r = 0; r < requests; ++r) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t{window_ms} * 1000 * r / requests));
      auto& c = clients[static_cast<size_t>(r % count)];
      c.sent_ns[c.count].store(Ns(Clock::now()), std::memory_order_release);
      ++c.count;
      Send(c, server.Port(), static_cast<uint16_t>(c.count));
    }
  });
  Collect(clients, start + std::chrono::milliseconds(window_ms + kLateMs), &latency, &last);
  sender.join();
  for (auto& c : clients) close(c.fd);
  Result r;
  r.requests = requests;
  r.answered = static_cast<int>(latency.size());
  const double span = latency.empty() ? 0 : Ms(last - start) / 1000;
  r.answers_per_s = span > 0 ? r.answered / span : 0;
  r.p50_ms = Percentile(latency, 0.50);
  r.p99_ms = Percentile(latency, 0.99);
  r.max_ms = latency.empty() ? 0 : *std::max_element(latency.begin(), latency.end());
  return r;
}

std::vector<int> ParseList(const char* text) {
  std::vector<int> values;
  std::string item;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!item.empty()) values.push_back(std::clamp(std::atoi(item.c_str()), 1, kMaxRequests));
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  if (values.size() > static_cast<size_t>(kMaxBursts)) values.resize(kMaxBursts);
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> bursts = {100, 300, 1000};
  int window_ms = 1000;
  int per_client = 10;
  std::string pacing = "both";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--bursts") {
      bursts = ParseList(argv[i + 1]);
    } else if (arg == "--window") {
      window_ms = std::clamp(std::atoi(argv[i + 1]), 1, 10000);
    } else if (arg == "--per-client") {
      per_client = std::clamp(std::atoi(argv[i + 1]), 1, TZ_SLOT_COUNT);
    } else if (arg == "--pacing") {
      pacing = argv[i + 1];
    } else {
      std::fprintf(stderr, "tzserver_bench: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // A temporary device root: the device clock, the season table.
  char name[] = "/tmp/tzserver-bench-XXXXXX";
  if (mkdtemp(name) == nullptr || sim::InitRoot(name) != 0 || install::InstallDeviceData(name) != 0) {
    std::fprintf(stderr, "tzserver_bench: cannot lay out a device root\n");
    return 2;
  }
  setenv("ORB_ROOT", name, 1);
  plat::Install(sim::MakeSimBackend(name));
  const int loaded = InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl");
  tstSeasonEntry entry;
  for (unsigned season = 1; season <= TZ_SLOT_COUNT; ++season) {
    if (GetSeasonEntry(season, &entry) != 0) {
      std::fprintf(stderr, "tzserver_bench: season %u missing (tables loaded: %d)\n", season, loaded);
      sim::RemoveTree(name);
      return 2;
    }
  }

  std::printf("%-6s %9s %9s %6s %7s %10s %8s %8s %8s\n", "pacing", "requests", "answered", "lost", "lost%",
              "answers/s", "p50 ms", "p99 ms", "max ms");
  for (const char* mode : {"plain", "drain"}) {
    if (pacing != "both" && pacing != mode) continue;
    for (int requests : bursts) {
      const Result r = Burst(requests, window_ms, per_client, std::strcmp(mode, "plain") == 0 ? 1 : TZ_REQUESTS_PER_POLL);
      std::printf("%-6s %9d %9d %6d %6.1f%% %10.1f %8.1f %8.1f %8.1f\n", mode, r.requests, r.answered,
                  r.requests - r.answered, 100.0 * (r.requests - r.answered) / r.requests, r.answers_per_s, r.p50_ms,
                  r.p99_ms, r.max_ms);
      std::fflush(stdout);
    }
  }
  sim::RemoveTree(name);
  return 0;
}
