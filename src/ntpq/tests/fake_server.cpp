/*
 * Serves a loopback UDP port for the tests. The constructor binds port 0 so the kernel picks a
 * free port, stores that port as service text and only then starts Serve on its own thread. Serve
 * polls in 10 ms slices so it sees the stop flag quickly. It decodes a few header fields, logs
 * each request under the mutex and sends the handler's datagrams back to the sender. The
 * destructor joins the thread before closing the socket, so Serve never uses a closed descriptor.
 */
#include "src/ntpq/tests/fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ntpq {

FakeServer::FakeServer(Handler handler) : handler_(std::move(handler)) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // If socket creation fails, fd_ stays negative and no thread starts, so ok() reports the
  // failure.
  if (fd_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // getsockname reads back the port the kernel chose for port 0.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  service_ = std::to_string(ntohs(addr.sin_port));
  thread_ = std::thread([this] { Serve(); });
}

FakeServer::~FakeServer() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::vector<Request> FakeServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FakeServer::Serve() {
  while (!stop_.load(std::memory_order_relaxed)) {
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, 10) <= 0) continue;
    uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t got = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    // Anything shorter than a 12-byte header is ignored.
    if (got < 12) continue;
    Request request;
    // The version is taken from bits 3 to 5 of byte 0 and the opcode from the low 5 bits of byte
    // 1. Sequence and association are big-endian 16-bit fields.
    request.version = static_cast<uint8_t>((buf[0] >> 3) & 7);
    request.opcode = static_cast<uint8_t>(buf[1] & 0x1F);
    request.sequence = static_cast<uint16_t>((buf[2] << 8) | buf[3]);
    request.assoc = static_cast<uint16_t>((buf[6] << 8) | buf[7]);
    request.size = static_cast<size_t>(got);
    int index;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The index counts earlier requests, so the first request gets 0; the tests use that to tell
      // the first attempt from a retry.
      index = static_cast<int>(requests_.size());
      requests_.push_back(request);
    }
    // The handler runs outside the lock, so Requests() can be called while it works.
    for (const std::string& d : handler_(request, index)) {
      ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }
}

}  // namespace ntpq
