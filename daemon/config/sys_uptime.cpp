// The device's uptime from "/proc/uptime".
#include "daemon/config/sys_uptime.h"

#include <cctype>
#include <cstdio>

#include "platform/io.h"

int64_t GetSysUptime() {
  FILE* file = plat::Fopen("/proc/uptime", "r");
  if (file == nullptr) {
    perror("GetSysUptime fopen");
    return -1;
  }
  char text[64];
  const size_t n = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  if (n == 0) {
    perror("GetSysUptime fread");
    return -1;
  }
  text[n] = '\0';
  // "seconds.hundredths idle": whole seconds and two decimals, without the
  // rounding of a floating-point product.
  const char* p = text;
  int64_t hundredths = 0;
  while (isdigit(static_cast<unsigned char>(*p))) hundredths = hundredths * 10 + (*p++ - '0');
  hundredths *= 100;
  if (*p == '.') {
    ++p;
    for (int scale = 10; scale > 0 && isdigit(static_cast<unsigned char>(*p)); scale /= 10) {
      hundredths += (*p++ - '0') * scale;
    }
  }
  return hundredths;
}
