/*
 * Collects the records written to the download device and checks the whole buffer again after each
 * one. The first complete valid image configures the FPGA; an invalid one raises an event instead.
 * After either outcome, later records are accepted and counted but not stored. Opening the device
 * unconfigures the FPGA before any record arrives.
 */
#include "sim/board/fpga_download.h"

#include <cerrno>
#include <vector>

#include "sim/board/fpga.h"
#include "sim/board/fpga_image.h"

namespace sim {

namespace {

class FpgaDownloadDevice : public Device {
 public:
  explicit FpgaDownloadDevice(const Board& board) : board_(board) {}

  ssize_t Write(const void* buf, size_t n) override {
    const uint8_t* record = static_cast<const uint8_t*>(buf);
    // The length byte must equal the write size minus one: a 5-byte write must start with 4.
    if (n == 0 || record[0] > kFpgaRecordMax || record[0] != n - 1) {
      errno = EINVAL;
      return -1;
    }
    size_t count = record[0];
    // An empty record, or one arriving after the check has decided, reports success and stores
    // nothing.
    if (count == 0 || check_ != FpgaImageCheck::kIncomplete) return static_cast<ssize_t>(count);
    // The limit caps the buffer, so an endless stream of records cannot grow it without bound.
    if (received_.size() + count > kFpgaDownloadLimit) {
      errno = EFBIG;
      return -1;
    }
    received_.insert(received_.end(), record + 1, record + n);
    FpgaVersionBlock version{};
    check_ = CheckFpgaImage(received_.data(), received_.size(), &version);
    if (check_ == FpgaImageCheck::kValid) {
      ConfigureFpga(board_, version);
    } else if (check_ == FpgaImageCheck::kInvalid) {
      board_.Event("fpga image refused");
    }
    return static_cast<ssize_t>(count);
  }

 private:
  Board board_;
  std::vector<uint8_t> received_;
  FpgaImageCheck check_ = FpgaImageCheck::kIncomplete;
};

}  // namespace

std::unique_ptr<Device> OpenFpgaDownload(const Board& board, int* error) {
  *error = 0;
  UnconfigureFpga(board);
  return std::make_unique<FpgaDownloadDevice>(board);
}

}  // namespace sim
