// The text tzclient prints for an entry datagram.
#include "tools/tzclient/tz_entry_text.h"

#include <arpa/inet.h>

#include <cstdio>

namespace {

// The address is already in network byte order, which is the form inet_ntop reads, so no byte
// swapping is done. If inet_ntop fails, the empty text is returned.
std::string IPv4Text(uint32_t network_order) {
  in_addr address{};
  address.s_addr = network_order;
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

}  // namespace

// Fields appear in the order the header shows. snprintf cuts anything past 255 characters, and
// lTime is cast because %lu needs an unsigned long.
std::string TZEntryText(const tstTZEntryView& v) {
  char text[256];
  std::snprintf(text, sizeof text,
                "slot %u version %u type %u start %u/%d/%u %u end %u/%d/%u %u shift %d offset %d time %lu "
                "server %s group %s",
                v.bySlot, v.wVersion, v.byType, v.byStartMonth, v.cStartWeek, v.byStartWeekday, v.wStartTime,
                v.byEndMonth, v.cEndWeek, v.byEndWeekday, v.wEndTime, v.cShift, v.nStdOffset,
                static_cast<unsigned long>(v.lTime), IPv4Text(v.lServerAddr).c_str(),
                IPv4Text(v.lGroupAddr).c_str());
  return text;
}
