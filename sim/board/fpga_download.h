// The FPGA download device "/dev/orb_fpga0" of the FPGA module. Opening it
// starts a new configuration (the FPGA drops its configuration, its done line
// gpio67 goes low). Each write is one record: a length byte n (at most 254)
// and n image bytes; it returns n. When the bytes received form a complete,
// valid image (sim/fpga_image.h) the FPGA is configured.
#pragma once

#include <memory>

#include "sim/board/board.h"
#include "sim/board/device.h"

namespace sim {

constexpr size_t kFpgaRecordMax = 254;
constexpr size_t kFpgaDownloadLimit = 1 << 20;  // more than any image

std::unique_ptr<Device> OpenFpgaDownload(const Board& board, int* error);

}  // namespace sim
