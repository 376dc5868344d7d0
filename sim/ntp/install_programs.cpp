// Links of the NTP programs in a device root.
#include "sim/ntp/install_programs.h"

#include <unistd.h>

#include "sim/board/board.h"

#ifndef ORB_NTPD_PROGRAM_PATH
#error "the build names the NTP programs"
#endif

namespace sim {

// Makes the links in order and stops at the first one that fails, so a failed ntpd link leaves the
// ntpdate link unmade.
int InstallNtpPrograms(const std::string& root) {
  Board board(root);
  const std::pair<const char*, const char*> kPrograms[] = {
      {"/orbapp/bin/ntpd", ORB_NTPD_PROGRAM_PATH},
      {"/orbapp/bin/ntpdate", ORB_NTPDATE_PROGRAM_PATH}};
  for (const auto& program : kPrograms) {
    // Whatever is at the name is unlinked first and its result ignored, because symlink fails when
    // the name is already taken.
    std::string link = board.HostPath(program.first);
    ::unlink(link.c_str());
    if (::symlink(program.second, link.c_str()) != 0) return -1;
  }
  return 0;
}

}  // namespace sim
