// Starting and stopping the network services.
#include "src/orb_util/network_services.h"

#include "platform/commands.h"

// Runs the three init scripts in a fixed order; FTP is restarted rather than started when on, and
// a null pointer runs nothing.
void ResetNetworkServices(const tstNWServices* services) {
  if (services == nullptr) return;
  plat::System(services->bySSH != 0 ? "/etc/init.d/sshd start" : "/etc/init.d/sshd stop");
  plat::System(services->byFTP != 0 ? "/etc/init.d/ftpd restart" : "/etc/init.d/ftpd stop");
  plat::System(services->byTelnet != 0 ? "/etc/init.d/telnetd start" : "/etc/init.d/telnetd stop");
}
