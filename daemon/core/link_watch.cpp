// Supervision of the Ethernet links.
#include "daemon/core/link_watch.h"

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "daemon/core/control_state.h"
#include "daemon/hw/hw_gpio.h"
#include "platform/io.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/network_phy.h"
#include "src/orblog/orb_log.h"

namespace {

struct tstLinkPort {
  uint8_t byLedPin;             // 1 = link fault indication
  int32_t lOfsLink;             // published link word (low byte)
  std::atomic<int>* pnState;    // last link word
  const char* szNok;
  const char* szOk;
  const char* szDisableIPv6;    // kernel switch of the port's IPv6
};

const tstLinkPort kPorts[LINK_PORT_COUNT] = {
    {69, OFS_NWINFO0_LINK, &nLink0State, "P_Control: Link eth0 nok", "P_Control: Link eth0 ok",
     "/proc/sys/net/ipv6/conf/eth0/disable_ipv6"},
    {70, OFS_NWINFO1_LINK, &nLink1State, "P_Control: Link eth1 nok", "P_Control: Link eth1 ok",
     "/proc/sys/net/ipv6/conf/eth1/disable_ipv6"},
};

// Writes a kernel switch whole in one write at offset 0: with strict sysctl
// writes the kernel ignores a write at any other offset. False when the file
// cannot be opened.
bool WriteSwitch(const char* path, const char* value) {
  const int fd = plat::Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const size_t length = std::strlen(value);
  if (plat::Write(fd, value, length) != static_cast<ssize_t>(length)) {
    std::fprintf(stderr, "Unable to write %s\n", path);
  }
  plat::Close(fd);
  return true;
}

// Switches IPv6 of the port off and on again, so that the kernel configures
// its addresses anew on the restored link.
void RenewIPv6(const char* path) {
  if (!WriteSwitch(path, "1\n") || !WriteSwitch(path, "0\n")) {
    std::fputs("Unable to open path for writing\n", stderr);
  }
}

}  // namespace

void TakeLinkSample(int index, tstLinkWatch& watch, int word) {
  const tstLinkPort& port = kPorts[index];
  port.pnState->store(word, std::memory_order_relaxed);
  if (poConfigData != nullptr) {
    poConfigData->SetConfigByte(port.lOfsLink, static_cast<uint8_t>(word & 0xff));
  }
  watch.nCounter = 0;
  if (word == -1) return;
  if ((word & NW_STATE_LINK_UP) == 0) {
    if (watch.bUp) PrintLogMsg(LOG_TYPE_ERROR, port.szNok);
    SetGPIOPin(port.byLedPin);
    watch.bUp = false;
  } else if (!watch.bUp) {
    PrintLogMsg(LOG_TYPE_INFO, port.szOk);
    ClearGPIOPin(port.byLedPin);
    RenewIPv6(port.szDisableIPv6);
    watch.bUp = true;
  }
}

void WatchLink(int index, tstLinkWatch& watch) {
  if (index < 0 || index >= LINK_PORT_COUNT) return;
  if (watch.nCounter > LINK_SAMPLE_PASSES) {
    TakeLinkSample(index, watch, GetNWLinkInfo(index));
    return;
  }
  const bool led_phase_over = watch.nCounter > LINK_LED_ON_PASSES;
  ++watch.nCounter;
  if (led_phase_over && !watch.bUp) ClearGPIOPin(kPorts[index].byLedPin);
}
