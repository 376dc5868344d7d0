// Words the configuration thread hands to other threads of the daemon. They
// live here until the threads that consume them have their own folders:
//
// - byDisplayCmd: written here, read and reset by the display thread:
//   1 = back to the normal pages, 2 = USB copy in progress, 3 = USB stick
//   connected (offered to the operator); the display resets 1 to 0.
// - byButton: set by the display thread from the moment a press of the
//   front button was taken until the button is released; read here to
//   confirm the USB stick.
// - nSendEmptyTZTable: the number of neutral table cycles the time-zone
//   server still has to send; set to 1 here on an operator request.
// - stManualTimeDiff: the difference (seconds, microseconds) the time thread
//   applies when the operator sets the time by hand; written here before
//   the manual-time bit of lConfigChanged is raised.
#pragma once

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <mutex>

constexpr uint8_t DISPLAY_CMD_NONE = 0;
constexpr uint8_t DISPLAY_CMD_NORMAL = 1;
constexpr uint8_t DISPLAY_CMD_USB_COPY = 2;
constexpr uint8_t DISPLAY_CMD_USB_CONNECTED = 3;

extern std::atomic<uint8_t> byDisplayCmd;
extern std::atomic<uint8_t> byButton;
extern std::atomic<int> nSendEmptyTZTable;

// A time difference read and written as a whole (two words, one lock).
class CManualTimeDiff {
 public:
  void Set(const timeval& diff) {
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_tvDiff = diff;
  }
  timeval Get() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_tvDiff;
  }

 private:
  mutable std::mutex m_oMutex;
  timeval m_tvDiff{0, 0};
};

extern CManualTimeDiff stManualTimeDiff;
