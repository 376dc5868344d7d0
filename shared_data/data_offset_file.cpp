/*
 * Writes the offset file from astDataOffsets in table order, then the notification mask, all
 * values in decimal.
 */
#include "shared_data/data_offset_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/io.h"
#include "shared_data/data_offsets.h"

int PrintDataOffset() {
  FILE* file = plat::Fopen(DATA_OFFSET_FILE, "w");
  if (file == nullptr) {
    std::fprintf(stderr, "PrintDataOffset: cannot open %s: %s\n", DATA_OFFSET_FILE, std::strerror(errno));
    return -1;
  }
  for (const tstDataOffset& slot : astDataOffsets) {
    std::fprintf(file, "%s %d\n", slot.szName, static_cast<int>(slot.lOffset));
  }
  std::fprintf(file, "ORB_STATE_NOTIFICATION_MASK %d\n", static_cast<int>(ORB_STATE_NOTIFICATION_MASK));
  // Buffered write errors show up here, because fclose flushes the stream.
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "PrintDataOffset: cannot write %s: %s\n", DATA_OFFSET_FILE, std::strerror(errno));
    return -1;
  }
  return 0;
}
