// Supervision of the Ethernet links eth0 and eth1: every 21 passes the link
// is read from the PHY and published; a lost link is logged once and shown
// by the port's LED line blinking (1 for 9 passes of each period), a
// restored link is logged once, switches the LED line off and makes the
// kernel renew the port's IPv6 addresses.
#pragma once

#include <cstdint>

constexpr int LINK_PORT_COUNT = 2;
// Passes between two samples of a link, less one.
constexpr int LINK_SAMPLE_PASSES = 20;
// Passes after a sample during which the fault LED stays on.
constexpr int LINK_LED_ON_PASSES = 8;

struct tstLinkWatch {
  int nCounter = 0;   // passes since the last sample
  bool bUp = false;   // indication: the link was last seen up
};

// One pass for eth<index> (0 or 1): samples the link when due, else counts.
void WatchLink(int index, tstLinkWatch& watch);

// Takes a link word read from the PHY (or -1): stores and publishes it and
// acts on a change of the link.
void TakeLinkSample(int index, tstLinkWatch& watch, int word);
