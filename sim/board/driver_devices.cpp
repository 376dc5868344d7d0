/*
 * Implements the main module's character devices and the board's side of their records. Each
 * device object keeps a Board and, for each operation, opens a LockedState on a named record of
 * the board state, so that the record is read, changed and written back under its lock when that
 * object goes out of scope. The Put functions fill the same records that the device reads later
 * drain by clearing pending. The A/D inputs are two-byte files of the root, read and written
 * directly. Time steps go through one handler registered for the whole process.
 */
#include "sim/board/driver_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "sim/clock/clock_inputs.h"
#include "sim/clock/clock_state.h"
#include "sim/board/board_state.h"
#include "sim/lines/line_driver.h"
#include "sim/receivers/receiver_input.h"
#include "sim/receivers/receiver_settings.h"

namespace sim {

namespace {

int Fail(int error) {
  errno = error;
  return -1;
}

// Assembled from unsigned shifts so that p[3] << 24 cannot overflow a signed int. For example,
// bytes FE FF FF FF give 0xFFFFFFFE, which is -2.
int32_t ReadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Guards only the copy and the swap of the handler kept in StepHandler's function-local static.
std::mutex g_step_mutex;
TimeStepHandler& StepHandler() {
  static TimeStepHandler handler;
  return handler;
}

// "/dev/orb_7710_0": the reference-clock record for the NTP daemon's driver.
class RefclockDevice : public Device {
 public:
  explicit RefclockDevice(const Board& board) : board_(board) {}
  ssize_t Write(const void* buf, size_t n) override {
    // Exactly 6 bytes are accepted. Each write replaces the whole record and is counted in writes.
    if (n != kRefclockRecordSize) return Fail(EINVAL);
    LockedState<RefclockState> state(board_, RefclockState::kFile);
    std::memcpy(state->record, buf, n);
    ++state->writes;
    return static_cast<ssize_t>(n);
  }

 private:
  Board board_;
};

// "/dev/orb_7710_1": NTP samples from the NTP daemon's reference-clock driver.
class NtpSampleDevice : public Device {
 public:
  explicit NtpSampleDevice(const Board& board) : board_(board) {}
  ssize_t Read(void* buf, size_t n) override {
    // The buffer must hold at least 104 bytes; a larger one still receives exactly 104. Clearing
    // pending delivers each sample once, and further reads fail with EAGAIN until PutNtpSample
    // runs again.
    if (n < kNtpSampleSize) return Fail(EINVAL);
    LockedState<NtpSampleState> state(board_, NtpSampleState::kFile);
    if (!state->pending) return Fail(EAGAIN);
    std::memcpy(buf, state->record, kNtpSampleSize);
    state->pending = 0;
    return static_cast<ssize_t>(kNtpSampleSize);
  }

 private:
  Board board_;
};

// "/dev/orb_7710_2" and "/dev/orb_7710_3": the DCF inputs.
class DcfInputDevice : public Device {
 public:
  DcfInputDevice(const Board& board, int input) : board_(board), input_(input), file_(DcfStateFile(input)) {}

  // The receiver's telegram, or on an input played by hand the record put in.
  ssize_t Read(void* buf, size_t n) override {
    if (n < kDcfRecordSize) return Fail(EINVAL);
    uint8_t record[kDcfRecordSize];
    // A non-negative result is the byte count of the receiver model's record and takes precedence.
    // Otherwise the record put in by PutDcfRecord is delivered once.
    int modelled = ReceiverRecordAt(board_, input_, TrueNow(), record);
    if (modelled >= 0) {
      std::memcpy(buf, record, static_cast<size_t>(modelled));
      return modelled;
    }
    LockedState<DcfInputState> state(board_, file_);
    if (!state->pending) return 0;  // no new telegram
    std::memcpy(buf, state->record, kDcfRecordSize);
    state->pending = 0;
    return static_cast<ssize_t>(kDcfRecordSize);
  }

  ssize_t Write(const void* buf, size_t n) override {
    if (n != kSeasonRecordSize) return Fail(EINVAL);
    LockedState<DcfInputState> state(board_, file_);
    std::memcpy(state->season, buf, n);
    ++state->season_writes;
    return static_cast<ssize_t>(n);
  }

  // Request 1: the input's second counter, stored through the pointer given
  // (or returned when no pointer is given).
  int Ioctl(unsigned long request, uintptr_t arg) override {
    if (request != kDcfSecondCounterRequest) return Fail(ENOTTY);
    uint32_t counter = 0;
    if (!ReceiverCounterAt(board_, input_, TrueNow(), &counter)) {
      // Falls back to TrueNow() divided by 10^9; for example, 5500000000 gives 5.
      counter = static_cast<uint32_t>(TrueNow() / 1000000000);  // played by hand
    }
    // The counter is masked to 31 bits so that the int result is never negative, which would read
    // as an error. For example, 0x80000005 becomes 5.
    if (arg == 0) return static_cast<int>(counter & 0x7FFFFFFF);
    std::memcpy(reinterpret_cast<void*>(arg), &counter, sizeof(counter));
    return 0;
  }

 private:
  Board board_;
  int input_;
  std::string file_;
};

// "/dev/orb_7710_4": steps of the device clock by whole seconds.
class TimeStepDevice : public Device {
 public:
  explicit TimeStepDevice(const Board& board) : board_(board) {}
  ssize_t Write(const void* buf, size_t n) override {
    if (n != kStepRecordSize) return Fail(EINVAL);
    const uint8_t* record = static_cast<const uint8_t*>(buf);
    // The 8-byte record holds two little-endian words: the signed step in seconds, then a word
    // kept only as last_second_word.
    int32_t seconds = ReadLe32(record);
    TimeStepHandler handler;
    {
      std::lock_guard<std::mutex> lock(g_step_mutex);
      // The handler is copied out and called after the mutex is released, so a handler that calls
      // SetTimeStepHandler cannot deadlock on it.
      handler = StepHandler();
    }
    // A failing handler rejects the step with EIO before anything is counted. With no handler set,
    // the step is only recorded.
    if (handler && handler(board_, seconds) != 0) return Fail(EIO);
    {
      // This inner scope writes the record back and unlocks it before the event is logged.
      LockedState<TimeStepState> state(board_, TimeStepState::kFile);
      ++state->steps;
      state->last_seconds = seconds;
      state->last_second_word = ReadLe32(record + 4);
      // The 64-bit sum of all steps; for example, +3 then -1 gives 2.
      state->total_seconds += seconds;
    }
    board_.Event("time step " + std::to_string(seconds) + " s");
    return static_cast<ssize_t>(n);
  }

 private:
  Board board_;
};

// "/dev/orb_7710_6": opened read-only to prove that the module is loaded.
class VersionDevice : public Device {};

std::string AdcPath(int channel) { return "/dev/adc" + std::to_string(channel); }

}  // namespace

// Input 1 maps to "dcf1.state" and any other value to "dcf2.state". OpenMainModuleDevice passes
// minor - 1, so minor 2 is input 1 and minor 3 is input 2.
std::string DcfStateFile(int input) { return input == 1 ? "dcf1.state" : "dcf2.state"; }

int AdcChannel(const std::string& device_path) {
  // Exactly "/dev/adc" plus one digit below kAdcChannels: "/dev/adc3" gives 3, while "/dev/adc4"
  // and "/dev/adc10" give -1.
  if (device_path.size() != 9 || device_path.compare(0, 8, "/dev/adc") != 0) return -1;
  char c = device_path[8];
  return c >= '0' && c < '0' + kAdcChannels ? c - '0' : -1;
}

int PutNtpSample(const Board& board, const uint8_t (&record)[kNtpSampleSize]) {
  LockedState<NtpSampleState> state(board, NtpSampleState::kFile);
  if (!state.ok()) return -1;
  std::memcpy(state->record, record, kNtpSampleSize);
  // A sample not yet read is overwritten by the new one.
  state->pending = 1;
  return 0;
}

int PutDcfRecord(const Board& board, int input, const uint8_t (&record)[kDcfRecordSize]) {
  // The input is taken over first, so the next read returns this record instead of the receiver
  // model's.
  TakeOverInput(board, input);
  LockedState<DcfInputState> state(board, DcfStateFile(input));
  if (!state.ok()) return -1;
  std::memcpy(state->record, record, kDcfRecordSize);
  state->pending = 1;
  return 0;
}

TimeStepHandler SetTimeStepHandler(TimeStepHandler handler) {
  std::lock_guard<std::mutex> lock(g_step_mutex);
  // After the swap, handler holds the previous one, which is returned.
  std::swap(StepHandler(), handler);
  return handler;
}

long SwitchTimeBase(const Board& board, long arg) {
  if (arg != 0 && arg != 1) return Fail(EINVAL);
  {
    LockedState<TimeBaseState> state(board, TimeBaseState::kFile);
    if (!state.ok()) return Fail(EIO);
    // switches counts only real changes: enabling twice from 0 adds one.
    if (state->enabled != static_cast<uint32_t>(arg)) ++state->switches;
    state->enabled = static_cast<uint32_t>(arg);
  }
  // Runs after the block closes, so the new setting is already written back when the clock inputs
  // are synced.
  SyncClockInputs(board);  // the adjust interval acts only while enabled
  return 0;
}

bool TimeBaseEnabled(const Board& board) {
  return ReadState<TimeBaseState>(board, TimeBaseState::kFile).enabled != 0;
}

std::unique_ptr<Device> OpenMainModuleDevice(const Board& board, int minor, int flags, int* error) {
  *error = 0;
  switch (minor) {
    case 0:
      return std::make_unique<RefclockDevice>(board);
    case 1:
      return std::make_unique<NtpSampleDevice>(board);
    case 2:
    case 3:
      return std::make_unique<DcfInputDevice>(board, minor - 1);
    case 4:
      return std::make_unique<TimeStepDevice>(board);
    case 6:
      // Minor 6 opened for writing breaks out to EACCES. Minor 5 and any unknown minor get ENODEV.
      if ((flags & O_ACCMODE) != O_RDONLY) break;
      return std::make_unique<VersionDevice>();
    case 7:
      return OpenLineControlDevice(board);
    case 8:
      return OpenLineSignalDevice(board);
    default:
      *error = ENODEV;
      return nullptr;
  }
  *error = EACCES;
  return nullptr;
}

int SetAdc(const Board& board, int channel, uint16_t value) {
  if (channel < 0 || channel >= kAdcChannels) return -1;
  ::mkdir(board.HostPath("/dev").c_str(), 0755);
  int fd = ::open(board.HostPath(AdcPath(channel)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // Little-endian: 3288 (0x0CD8) is stored as bytes D8 0C.
  uint8_t sample[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  // Truncating after the write at offset 0 leaves an older, longer file holding exactly one
  // sample.
  bool ok = ::pwrite(fd, sample, sizeof(sample), 0) == 2 && ::ftruncate(fd, 2) == 0;
  ::close(fd);
  return ok ? 0 : -1;
}

int GetAdc(const Board& board, int channel) {
  if (channel < 0 || channel >= kAdcChannels) return -1;
  int fd = ::open(board.HostPath(AdcPath(channel)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  uint8_t sample[2] = {};
  ssize_t n = ::read(fd, sample, sizeof(sample));
  ::close(fd);
  // A short or empty file gives -1. Otherwise the value is rebuilt low byte first.
  return n == 2 ? (sample[0] | sample[1] << 8) : -1;
}

int LayoutAdc(const Board& board) {
  const uint16_t defaults[kAdcChannels] = {kDefaultSupplyRaw, kDefaultLineCurrentRaw, kDefaultSupplyRaw,
                                           kDefaultLineCurrentRaw};
  for (int channel = 0; channel < kAdcChannels; ++channel) {
    // Stops at the first failure; the channels before it stay written.
    if (SetAdc(board, channel, defaults[channel]) != 0) return -1;
  }
  return 0;
}

}  // namespace sim
