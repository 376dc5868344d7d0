// NTP control messages (mode 6) as the standard query program sends them:
// a request, its response reassembled from fragments, and the variable list
// of a response. Used by the status query and by the simulated board's
// reference-clock driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/ntpq/control_message.h"

namespace ntpq {

// An association of the read-status response.
struct AssocStatus {
  uint16_t id = 0;
  uint16_t status = 0;
};

// One "name=value" of a variable list (value without quotes).
struct Variable {
  std::string name;
  std::string value;
  bool quoted = false;  // the value came in double quotes
};

// Splits a response's variable list ("a=1, b=\"x y\", c") into variables.
std::vector<Variable> ParseVariables(const std::string& text);

class ControlClient {
 public:
  ControlClient() = default;
  ~ControlClient();
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  // Resolves host and service numerically (UDP) and connects a socket;
  // a socket left open is closed first. False on failure (message on the
  // error output).
  bool Open(const char* host, const char* service);
  void Close();

  // Read variables (opcode 2) of an association (0: the system). On
  // success *text holds the reassembled variable list and the control
  // message version of the response is in *version (may be null).
  // Returns 0 or a negative error (time-out, server error, bad response;
  // kErr... of control_message.h), reported on the error output as the
  // standard query program reports it. A time-out or an incomplete response
  // is retried once.
  int ReadVariables(uint16_t assoc, std::string* text, int* version = nullptr);
  // Read status (opcode 1) of association 0: the associations, in the
  // order of the response.
  int ReadStatus(std::vector<AssocStatus>* list, int* version = nullptr);

 private:
  struct Response {
    std::string text;
    uint16_t status = 0;
    int version = 0;
  };
  // One request and its response, with the one retry.
  int Query(uint8_t opcode, uint16_t assoc, Response* response);
  bool Send(uint8_t opcode, uint16_t assoc);
  // Collects the fragments of the response to the last request; loud
  // reports a time-out on the error output.
  int Receive(uint8_t opcode, bool loud, Response* response);

  int fd_ = -1;
  uint16_t sequence_ = 0;
  std::string host_;
};

}  // namespace ntpq
