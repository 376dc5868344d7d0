// The state machine of a serial time line.
#include <unistd.h>

#include <cstring>
#include <string>

#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/serial_port.h"
#include "daemon/outputs/serial_line.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int64_t kUsPerSecond = 1000000;
constexpr int64_t kRoundUpAboveUs = 500000;
// The number of empty reads, 10 ms apart, that ends a reception: about 50 ms of silence after the
// last byte.
constexpr int kSilentReads = 5;
constexpr const char* kTeleDir = "/var/local/orb/";

uint32_t ChangeBit(const tstSerialLine& l) { return l.byLine == 1 ? CFG_CHANGED_SERIAL1 : CFG_CHANGED_SERIAL2; }
int FileAlarm(const tstSerialLine& l) { return l.byLine == 1 ? ALARM_SERIAL1_FILE : ALARM_SERIAL2_FILE; }
int OffsetAlarm(const tstSerialLine& l) { return l.byLine == 1 ? ALARM_SERIAL1_OFFSET : ALARM_SERIAL2_OFFSET; }

void ClosePort(tstSerialLine& l) {
  if (l.nFd >= 0) plat::Close(l.nFd);
  l.nFd = -1;
}

bool OpenPort(tstSerialLine& l) {
  // Closing first means a reopen from Idle never leaves the earlier descriptor open.
  ClosePort(l);
  l.nFd = OpenSerial(SerialLinePort(l.byLine));
  return l.nFd >= 0;
}

// Reads what arrived to the end of the buffer; bytes beyond it are read and
// dropped. The count read off the port.
int ReadInto(tstSerialLine& l) {
  uint8_t chunk[kSerialReadMax];
  const int n = ReadSerialData(l.nFd, chunk);
  if (n <= 0) return 0;
  const size_t room = SERIAL_RECV_MAX - l.nRecv;
  // Only the room left is kept, but the full count read is returned, so bytes past the buffer
  // still count as activity. With 998 bytes held and 10 read, 2 are stored and 10 is returned.
  const size_t keep = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
  std::memcpy(l.abyRecv + l.nRecv, chunk, keep);
  l.nRecv += keep;
  return n;
}

void Start(tstSerialLine& l, bool* end) {
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(500);
    return;
  }
  // The change flag is cleared before the configuration is read, so a change made during the read
  // is still seen by Idle or Wait.
  ClearConfigChanged(ChangeBit(l));
  if (l.byLine == 1) GetSerial1Config(&l.stConfig);
  else GetSerial2Config(&l.stConfig);
  if (!OpenPort(l)) {
    PrintLogMsg(LOG_TYPE_ERROR, l.byLine == 1 ? "P_SerialLine1 : No serial port\n" : "P_SerialLine2 : No serial port\n");
    *end = true;
    return;
  }
  plat::SleepMs(100);
  l.eState = SER_IDLE;
}

void Idle(tstSerialLine& l, bool* end) {
  // A configuration change is checked first. After that, the line waits until the time is set and
  // its mode is 1.
  if (TestConfigChanged(ChangeBit(l))) {
    l.eState = SER_START;
    return;
  }
  if (!TestORBState(ORB_STATE_TIME_SET) || l.stConfig.byMode != 1) {
    plat::SleepMs(500);
    return;
  }
  if (!OpenPort(l)) {
    if (l.byLine == 1) PrintLogMsg(LOG_TYPE_ERROR, "P_SerialLine1 : No serial port 2\n");
    *end = true;
    return;
  }
  SetSerial(l.nFd, l.stConfig.byUARTMode, l.stConfig.byComMode);
  // The port starts in receive mode; Send turns it to transmit and Sent turns it back.
  SetPortMode(l.stConfig.byComMode, 1, l.byLine);
  l.eState = SER_LOAD;
}

void Load(tstSerialLine& l) {
  // With no file name, nLoad stays −1 and no alarm is raised, so Wait idles until the
  // configuration changes.
  l.nLoad = -1;
  const size_t name_len = strnlen(l.stConfig.szTeleFile, sizeof(l.stConfig.szTeleFile));
  if (name_len > 0) {
    const std::string path = std::string(kTeleDir) + std::string(l.stConfig.szTeleFile, name_len);
    l.nLoad = l.tele.ParseTeleFile(path.c_str());
    if (l.nLoad == -1) {
      PrintLogMsg(LOG_TYPE_ERROR, "P_SerialLine : File format error");
    } else if (l.nLoad != 0) {
      PrintLogMsgF(LOG_TYPE_ERROR, "P_SerialLine : File format error line %i", l.nLoad);
    }
    // Both failure forms raise the file alarm; Wait clears it only on a configuration change.
    if (l.nLoad != 0) SetAlarm(stAlarm, FileAlarm(l));
  }
  uint8_t discard[kSerialReadMax];
  // Bytes that arrived during setup are drained and dropped, so the first poll sees only new data.
  while (ReadSerialData(l.nFd, discard) > 0) {
  }
  l.nRecv = 0;
  plat::SleepMs(10);
  l.eState = SER_WAIT;
}

void Wait(tstSerialLine& l) {
  if (TestConfigChanged(ChangeBit(l))) {
    ClearAlarm(stAlarm, FileAlarm(l));
    ClearAlarm(stAlarm, OffsetAlarm(l));
    plat::SleepMs(100);
    l.eState = SER_START;
    return;
  }
  // A file that failed to load keeps the line here, sleeping and watching only for a configuration
  // change.
  if (l.nLoad != 0) {
    plat::SleepMs(500);
    return;
  }
  // tvNow is zero only before the first poll; after that, the offset is worked out for the time
  // last polled.
  if (l.tvNow.tv_sec == 0) plat::GetTimeOfDay(&l.tvNow);
  int32_t offset = 0;
  if (GetSeasonOffset(l.stConfig.bySeason, l.tvNow, offset) < 0) {
    SetAlarm(stAlarm, OffsetAlarm(l));
    plat::SleepMs(500);
    return;
  }
  ClearAlarm(stAlarm, OffsetAlarm(l));
  l.lOffset = offset;
  plat::SleepMs(5);
  l.eState = SER_POLL;
}

void Send(tstSerialLine& l) {
  // The telegram time is now less the telegram's correction, rounded to the second. It is then
  // moved to local time with the offset that holds at that instant.
  timeval tv = SerialTelegramTime(l.tvNow, l.tele.GetTeleCorr());
  int32_t offset = 0;
  const int status = GetSeasonOffset(l.stConfig.bySeason, tv, offset);
  tv.tv_sec += offset;
  // A zero offset or a failed lookup marks the telegram as UTC; otherwise the lookup's status is
  // passed on as the season flags.
  const uint8_t flags = offset == 0 || status < 0 ? TELE_SEASON_UTC : static_cast<uint8_t>(status);
  uint8_t out[TELE_MAX_LEN];
  const int length = l.tele.PrepTele(tv, flags, out, sizeof(out));
  if (length > 0) {
    // The drivers turn to transmit before the write; nothing is written when PrepTele yields no
    // bytes.
    SetPortMode(l.stConfig.byComMode, 0, l.byLine);
    plat::Write(l.nFd, out, static_cast<size_t>(length));
  }
}

void Poll(tstSerialLine& l) {
  plat::GetTimeOfDay(&l.tvNow);
  l.nRecv = 0;
  // Received bytes take priority over sending in the same poll. A line in communication mode 0
  // never sends.
  if (ReadInto(l) > 0) {
    l.tvRecv = l.tvNow;
    plat::SleepMs(5);
    l.nSilence = kSilentReads;
    l.eState = SER_RECEIVE;
  } else if (l.stConfig.byComMode != 0 && SerSendTime(l.tvNow, l.lOffset, l.tele) != 0) {
    Send(l);
    l.eState = SER_SENT;
  } else {
    l.eState = SER_WAIT;
  }
}

void Receive(tstSerialLine& l) {
  // Communication modes 0 and 1 do not evaluate input, so the reception is dropped.
  if (l.stConfig.byComMode <= 1) {
    l.nRecv = 0;
    l.eState = SER_POLL;
    return;
  }
  if (l.nSilence <= 0) {
    l.eState = SER_EVALUATE;
    return;
  }
  // Any read, even one into a full buffer, restores the full silence count.
  if (ReadInto(l) > 0) {
    l.nSilence = kSilentReads;
    plat::SleepMs(5);
  } else {
    --l.nSilence;
    plat::SleepMs(10);
  }
}

void Sent(tstSerialLine& l) {
  plat::GetTimeOfDay(&l.tvNow);
  // While CalcNextSendTime still reports the send window, the port stays in transmit mode. The
  // drivers return to receive 30 ms after the window closes.
  if (SerSendTime(l.tvNow, l.lOffset, l.tele) != 0) {
    plat::SleepMs(20);
    return;
  }
  plat::SleepMs(30);
  SetPortMode(l.stConfig.byComMode, 1, l.byLine);
  l.eState = SER_POLL;
}

void Evaluate(tstSerialLine& l) {
  // Decoding starts from the reception time; what it yields is not used.
  timeval tv = l.tvRecv;
  uint8_t season_state = 0;
  // The reception is handed over as collected, at most SERIAL_RECV_MAX bytes, and the buffer is
  // then emptied.
  l.tele.CheckTele(tv, season_state, l.abyRecv, l.nRecv);
  l.nRecv = 0;
  l.eState = SER_POLL;
}

}  // namespace

int SerSendTime(const timeval& now, int32_t offset, CTelegram& tele) {
  timeval when = now;
  // Example: UTC second 1000 with an offset of 3600 asks about second 4601.
  when.tv_sec += offset + 1;
  return tele.CalcNextSendTime(when);
}

timeval SerialTelegramTime(const timeval& now, int32_t correction_ms) {
  const int64_t us = static_cast<int64_t>(now.tv_sec) * kUsPerSecond + now.tv_usec -
                     static_cast<int64_t>(correction_ms) * 1000;
  int64_t seconds = us / kUsPerSecond;
  // The split is floored. 100.7 s less 200 ms is 100.5 s, whose rest of exactly 500000 µs rounds
  // down to 100. Less 100 ms it is 100.6 s, which rounds up to 101.
  int64_t rest = us % kUsPerSecond;
  if (rest < 0) {
    rest += kUsPerSecond;
    --seconds;
  }
  if (rest > kRoundUpAboveUs) ++seconds;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(seconds);
  tv.tv_usec = 0;
  return tv;
}

bool SerialLineStep(tstSerialLine& l) {
  bool end = false;
  switch (l.eState) {
    case SER_START: Start(l, &end); break;
    case SER_IDLE: Idle(l, &end); break;
    case SER_LOAD: Load(l); break;
    case SER_WAIT: Wait(l); break;
    case SER_POLL: Poll(l); break;
    case SER_RECEIVE: Receive(l); break;
    case SER_SENT: Sent(l); break;
    case SER_EVALUATE: Evaluate(l); break;
  }
  // The port is closed on the step that ends the thread, so the thread's own close then finds nFd
  // at −1.
  if (end) ClosePort(l);
  return !end;
}
