// The NTP daemon's configuration "/etc/ntp.conf" of the device, as the
// device's time server writes it (classic ntpd syntax), turned into what the
// NTP daemon run on the simulated board (ntpsec) reads. ntpsec drops what it
// cannot parse with a syntax error, so every line the device writes either
// reaches it with its meaning or becomes a comment that says why not:
//   - "server 127.127.250.0 ARGS" (the device's own time) becomes the
//     shared-memory reference clock, unit 0, with reference id ORB and the
//     device's stratum: "refclock shm unit 0 refid ORB stratum S ARGS";
//   - the local clock "server 127.127.1.0 ..." / "fudge 127.127.1.0 ...",
//     "prefer true" (prefer, and never a falseticker), "peer" (ntpsec asks
//     a peer as a server and says so), keys, trustedkey and controlkey stay
//     as written;
//   - "autokey" of a server or peer line is left out (the association stays,
//     a comment at its end says so);
//   - "keysdir", "crypto ..." (autokey), "requestkey" (ntpdc), "ttl" and
//     "broadcast" lines, which ntpsec has no feature for, and a restrict line
//     whose mask is no address become comments with the reason;
//   - file arguments (keys, driftfile, logfile, statsdir, includefile,
//     leapfile) move into the device root;
//   - "disable kernel" and a statistics folder in the root are added, and,
//     when no restrict line lets 127.0.0.1 query, the restrict lines that
//     let the device's own status query (mode 6 from 127.0.0.1 and ::1) in.
// Everything else is kept as written. The file is outside input: any text.
#pragma once

#include <string>

namespace sim {

struct NtpConfTarget {
  std::string root;  // host path of the device root
  int stratum = 0;   // stratum of the own reference clock, 0..15
};

// Translation of one line (without its line end); "" drops nothing, it is
// an empty line.
std::string TranslateNtpLine(const std::string& line, const NtpConfTarget& target);

// Translation of the whole file, with the lines added at its end.
std::string TranslateNtpConf(const std::string& text, const NtpConfTarget& target);

// The address of the device's own reference clock in the device's file.
constexpr const char* kOwnRefclockAddress = "127.127.250.0";

}  // namespace sim
