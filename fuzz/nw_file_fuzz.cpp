// Fuzz target of the network file of a USB stick ("/mnt/ORB7710NW.conf"):
// arbitrary content read by SetNWConfigfromFile into the Shared data area,
// as the configuration thread does once the operator confirmed the stick.
#include <cstdint>
#include <cstdio>

#include "daemon/config/configuration.h"
#include "daemon/config/usb_stick.h"
#include "fuzz/fuzz_area.h"
#include "fuzz/fuzz_root.h"
#include "platform/io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  fuzz::CreateArea();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDeviceFile(USB_NETWORK_FILE, data, size);
  if (FILE* file = plat::Fopen(USB_NETWORK_FILE, "r")) {
    SetNWConfigfromFile(file);
    std::fclose(file);
  }
  fuzz::TrimDeviceLogs();
  return 0;
}
