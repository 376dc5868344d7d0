// The kernel switches of the simulated board.
#include "install/proc_sys.h"

#include "install/root_text_file.h"

namespace install {

int InstallProcSysFiles(const std::string& root) {
  const char* const kFiles[] = {"/proc/sys/net/ipv6/conf/eth0/disable_ipv6",
                                "/proc/sys/net/ipv6/conf/eth1/disable_ipv6"};
  for (const char* file : kFiles) {
    if (!WriteRootTextFile(root, file, "0\n")) return -1;
  }
  return 0;
}

}  // namespace install
