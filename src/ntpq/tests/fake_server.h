// A control-message server on a loopback UDP port for the tests: each
// request goes to a handler that returns the datagrams to send back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ntpq {

struct Request {
  uint8_t version = 0;
  uint8_t opcode = 0;
  uint16_t sequence = 0;
  uint16_t assoc = 0;
  size_t size = 0;
};

class FakeServer {
 public:
  using Handler = std::function<std::vector<std::string>(const Request&, int index)>;

  explicit FakeServer(Handler handler);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The port as a service text for ControlClient::Open.
  const std::string& Service() const { return service_; }
  std::vector<Request> Requests();

 private:
  void Serve();

  Handler handler_;
  int fd_ = -1;
  std::string service_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace ntpq
