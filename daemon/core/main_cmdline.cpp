// The banner, the command line and the daemon mode of orb7710.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/core/daemon_main.h"
#include "daemon/core/krversion.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int kBannerWidth = 42;
constexpr const char* kBannerTitle = "ORB 7710 time server  orb7710";

void PrintStars() {
  char line[kBannerWidth + 1];
  std::memset(line, '*', kBannerWidth);
  line[kBannerWidth] = '\0';
  std::printf("%s\n", line);
}

// A fork of the daemon mode; the parent ends with exit status 1.
void ForkAndLeaveParent() {
  std::fflush(nullptr);  // nothing buffered is printed twice
  const pid_t pid = fork();
  if (pid < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main: Can not fork.");
    std::exit(1);
  }
  if (pid > 0) std::exit(1);
}

}  // namespace

void PrintBanner() {
  const int inner = kBannerWidth - 2;
  const int title_len = static_cast<int>(std::strlen(kBannerTitle));
  const int left = (inner - title_len) / 2;
  PrintStars();
  std::printf("*%*s%s%*s*\n", left, "", kBannerTitle, inner - left - title_len, "");
  PrintStars();
  PrintKRVersionBanner(stdout, pstKRVersion);
  std::printf(" --------------------------------------  \n");
}

bool CheckCommandLine(int argc, char** argv, bool* daemon_mode) {
  if (argc == 1) {
    *daemon_mode = false;
    return true;
  }
  if (argc == 2 && std::strcmp(argv[1], "-d") == 0) {
    *daemon_mode = true;
    return true;
  }
  std::printf("Usage (for daemon) :  orb7710 -d\n");
  std::printf("Usage (for console):  orb7710\n");
  return false;
}

void BecomeDaemon() {
  ForkAndLeaveParent();
  setsid();
  plat::Chdir("/");
  // Files the daemon creates are writable by the daemon only.
  umask(022);
  close(1);
  close(0);
  close(2);
  ForkAndLeaveParent();
  // Descriptors 0, 1 and 2, in this order.
  plat::Open("/dev/null", O_WRONLY);
  plat::Open("/dev/null", O_WRONLY);
  plat::Open("/dev/null", O_RDONLY);
}
