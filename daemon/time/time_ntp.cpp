/*
 * Bridges the time thread and the NTP side: it runs a one-shot ntpdate against a server, reads and
 * decodes fixed-size sample records from the info device, encodes the device's stratum and leap
 * indicator for the state device, and resets the drift file. Each device call opens the device,
 * transfers one whole record and closes the handle again, so no handle is held between calls.
 * DecodeNTPSample and EncodeRefclockRecord work on fixed-size arrays; GetNTPSample decodes after
 * its read and SetRefclockInfo encodes before its write.
 */
#include "daemon/time/time_ntp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/time/time_keep_alive.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/shell_quote.h"

namespace {

// Byte positions inside the sample record; the bytes between them are not read.
constexpr size_t kTypeAt = 1;
constexpr size_t kOffsetSAt = 4;
constexpr size_t kOffsetUsAt = 8;
constexpr size_t kStratumAt = 56;
constexpr size_t kReachAt = 58;
// Width of the id field in the refclock record: at most kRefIdLen - 1 characters are copied, so at
// least one zero byte always ends the field.
constexpr size_t kRefIdLen = 4;
constexpr mode_t kDriftMode = 0644;
// ntpdate gives up on a server that does not answer after some tries of a
// few seconds each; the time thread is kept alive that long, not for a
// program that hangs.
constexpr int64_t kNtpdateLimitMs = 60000;

// Assembles a little-endian 32-bit word by starting at the highest byte and shifting each lower
// byte in, e.g. bytes 01 00 00 80 give 0x80000001, which the cast makes -2147483647.
int32_t Int32At(const uint8_t* bytes) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = (word << 8) | bytes[i];
  return static_cast<int32_t>(word);
}

}  // namespace

void DecodeNTPSample(const uint8_t (&record)[NTP_SAMPLE_RECORD_SIZE], tstNTPSample* sample) {
  // Only these five fields are taken; the rest of the 104-byte record is ignored.
  sample->bySampleType = record[kTypeAt];
  sample->lOffsetS = Int32At(record + kOffsetSAt);
  sample->lOffsetUs = Int32At(record + kOffsetUsAt);
  sample->byStratum = record[kStratumAt];
  sample->byReach = record[kReachAt];
}

void EncodeRefclockRecord(uint8_t stratum, uint8_t leap, const char* id,
                          uint8_t (&record)[NTP_REFCLOCK_RECORD_SIZE]) {
  // Zeroing first leaves the id field NUL-padded when id is short or null.
  std::memset(record, 0, sizeof record);
  record[0] = stratum;
  record[1] = leap;
  // strnlen caps the copy at three bytes, so "ORB" fills bytes 2 to 4 and byte 5 stays 0; a longer
  // id is cut to its first three characters.
  if (id != nullptr) std::memcpy(record + 2, id, strnlen(id, kRefIdLen - 1));
}

void SetFirstTimeNTP(const char* server) {
  std::string quoted;
  // The address reaches the shell only as one quoted word; if quoting fails, nothing is run.
  if (!ShellQuote(server, &quoted)) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetFirstTimeNTP: server address refused");
    return;
  }
  const std::string command = "/orbapp/bin/ntpdate -b " + quoted;
  {
    // The keep-alive lasts only for this inner block, that is for the ntpdate run; a thread
    // stalled for a test gets nullptr instead of its watchdog counter.
    KeepAliveDuring alive(ThreadStalledForTest("P_Time") ? nullptr : &nP_TimeWD, kNtpdateLimitMs);
    plat::System(command.c_str());
  }
  // Logged after ntpdate returns, whatever the result of plat::System.
  PrintLogMsgF(LOG_TYPE_INFO, "... SetFirstTimeNTP! %s", server);
}

int GetNTPSample(tstNTPSample* sample) {
  const int handle = plat::Open(NTP_INFO_DEVICE, O_RDONLY);
  if (handle < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "GetNTPSample: Can't open NTP_INFO_DEVICE");
    return -1;
  }
  uint8_t record[NTP_SAMPLE_RECORD_SIZE];
  const ssize_t got = plat::Read(handle, record, sizeof record);
  // Closing before the size check releases the handle on every path after a successful open.
  plat::Close(handle);
  // An error, a short read or any count other than the full record is a failure, and the sample is
  // left untouched.
  if (got != static_cast<ssize_t>(sizeof record)) return -1;
  DecodeNTPSample(record, sample);
  return 0;
}

int SetRefclockInfo(uint8_t stratum, uint8_t leap, const char* id) {
  const int handle = plat::Open(NTP_STATE_DEVICE, O_WRONLY);
  if (handle < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetRefclockInfo: Can't open NTP_STATE_DEVICE");
    return -1;
  }
  uint8_t record[NTP_REFCLOCK_RECORD_SIZE];
  EncodeRefclockRecord(stratum, leap, id, record);
  const ssize_t written = plat::Write(handle, record, sizeof record);
  plat::Close(handle);
  // A partial write counts as failure just like an error.
  if (written != static_cast<ssize_t>(sizeof record)) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Time: I/O-Error @ NTP_STATE_DEVICE, operation write");
    return -1;
  }
  return 0;
}

void InitNTPDriftFile() {
  // Mode "w" truncates an existing drift file, which is then left holding a zero frequency.
  FILE* file = plat::Fopen(NTP_DRIFT_FILE, "w");
  if (file == nullptr) {
    std::perror("NTP_DRIFT_FILE open");
    return;
  }
  std::fputs("0.0\n", file);
  // Sets 0644 on the open stream's descriptor regardless of the umask, before the close.
  fchmod(fileno(file), kDriftMode);
  std::fclose(file);
}
