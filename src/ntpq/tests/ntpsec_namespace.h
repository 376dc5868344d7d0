// A private network namespace with three ntpsec daemons for the status
// query's test against the real program: the queried one on 127.0.0.1 and
// 198.18.0.1, two orphan-mode servers on 198.18.0.2 and 198.18.0.3 (the
// other end of a veth pair) and an unreachable server 198.18.0.4. The
// daemons run without CAP_SYS_TIME. Everything the namespace's process
// does is written into a folder the test reads.
#pragma once

#include <sys/types.h>

#include <string>

namespace ntpq {

class NtpsecNamespace {
 public:
  // ntpd and ntpq of the ntpsec tree; work is the folder for configuration,
  // logs and results.
  NtpsecNamespace(std::string ntpsec_dir, std::string work);
  ~NtpsecNamespace();
  NtpsecNamespace(const NtpsecNamespace&) = delete;
  NtpsecNamespace& operator=(const NtpsecNamespace&) = delete;

  // Runs the namespace's process: it waits (at most wait_s seconds) until
  // the queried daemon has a system peer and a second server with data,
  // then writes "ntpq-before.txt", "record.bin" (GetNTPData's record and
  // result), "ntpq-after.txt" and ends. Returns its exit status (0 done,
  // else see the "error" file); bounded by wait_s + 60 s.
  int Run(int wait_s);

 private:
  void Child(int wait_s);
  void Kill();

  std::string ntpsec_;
  std::string work_;
  pid_t pid_ = -1;
};

}  // namespace ntpq
