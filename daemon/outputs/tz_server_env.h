// The time-zone server's world on the device: the device clock, the daemon's
// words, the configuration file, the season table and real sockets.
#pragma once

#include <netinet/in.h>

#include "daemon/outputs/tz_multicast.h"
#include "daemon/outputs/tz_request_socket.h"
#include "daemon/outputs/tz_server.h"

// Device side of CTZServerEnv. It owns the multicast state and the request socket, and it carries
// the sender and the message of the last request from ReadRequest to SendAnswer.
class CTZServerDeviceEnv : public CTZServerEnv {
 public:
  ~CTZServerDeviceEnv() override;
  int64_t MonotonicMs() override;
  int64_t UtcSeconds() override;
  void SleepMs(int64_t ms) override;
  bool ConfigLoaded() override;
  void ReadConfig(tstTZSrvConfig* config) override;
  bool TakeConfigChanged() override;
  bool ConfigChanged() override;
  void RaiseConfigChanged(uint32_t bits) override;
  int NeutralPending() override;
  void RequestNeutral() override;
  void CountDownNeutral() override;
  int GetSeasonEntry(unsigned season, tstSeasonEntry* entry) override;
  uint16_t SeasonTableVersion() override;
  uint32_t OwnIPv4Eth0() override;
  int OpenMulticast(const tstTZSrvConfig& config) override;
  uint32_t MulticastGroupIPv4() override;
  int SendMulticast(int interface_index, const uint8_t* data, size_t length) override;
  void CloseMulticast() override;
  int OpenRequestSocket(uint16_t port) override;
  bool ReadRequest(tstTZRequest* request) override;
  void SendAnswer(const uint8_t* data, size_t length) override;
  void CloseRequestSocket() override;
  void Log(int type, const char* text) override;

  // Leaves the group but keeps the socket open; the thread calls this first and closes the sockets
  // a second later.
  void LeaveMulticastGroup() { LeaveTZMulticastGroup(&stMulticast_); }
  // The descriptor, or -1 while no request socket is open.
  int RequestSocket() const { return nRequestSocket_; }

 private:
  tstTZMulticast stMulticast_;
  // -1 while closed; every request-socket method tests it before it uses the descriptor.
  int nRequestSocket_ = -1;
  // A sockaddr_in6, so that both IPv6 and IPv4 senders fit; it is filled by each ReadRequest.
  sockaddr_in6 stFrom_{};
  // The last request message, which SendSeasonAnswer needs to form the reply.
  tstTZRequestMsg stRequest_{};
};
