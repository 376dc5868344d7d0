// Dropping CAP_SYS_TIME for good.
#include "sim/ntp/no_clock_setting.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace sim {
namespace {

struct Capabilities {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
};

bool Read(Capabilities* caps) {
  return ::syscall(SYS_capget, &caps->header, caps->data) == 0;
}

constexpr uint32_t kTimeBit = 1u << (CAP_SYS_TIME % 32);
constexpr int kTimeWord = CAP_SYS_TIME / 32;

}  // namespace

int DropClockSetting() {
  Capabilities caps;
  if (!Read(&caps)) return -1;
  // Without CAP_SETPCAP the bounding set stays; a process that does not hold
  // CAP_SYS_TIME then cannot gain it from the programs it runs either.
  if (::prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0) != 0 &&
      (caps.data[kTimeWord].permitted & kTimeBit) != 0) {
    return -1;
  }
  caps.data[kTimeWord].effective &= ~kTimeBit;
  caps.data[kTimeWord].permitted &= ~kTimeBit;
  caps.data[kTimeWord].inheritable &= ~kTimeBit;
  if (::syscall(SYS_capset, &caps.header, caps.data) != 0) return -1;
  return 0;
}

bool MaySetClock() {
  Capabilities caps;
  if (!Read(&caps)) return true;  // unknown: assume the worst
  return (caps.data[kTimeWord].effective & kTimeBit) != 0;
}

}  // namespace sim
