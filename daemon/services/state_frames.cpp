// Serial and LAN frames of the status telegram.
#include "daemon/services/state_frames.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "daemon/hw/crc16.h"
#include "daemon/services/state_tele.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// Serial frame: FE 01, the payload, its CRC (high byte first), then FE 02.
constexpr uint8_t kFrameMark = 0xFE;
constexpr uint8_t kFrameBegin = 0x01;
constexpr uint8_t kFrameEnd = 0x02;
constexpr char kLanMagic[4] = {'K', 'A', 'R', 'U'};
constexpr uint8_t kLanKind = 3;
// The 8 bytes written before the serial frame in a LAN datagram: "KARU", 0, the kind, 0, 0.
constexpr size_t kLanHeader = LAN_FRAME_EXTRA - SERIAL_FRAME_EXTRA;
// Serial frame: byte 3 is the payload's length byte.
constexpr size_t kSerialLenPos = 2 + TELE_POS_LEN;
// Bytes needed before the payload's length byte can be read.
constexpr size_t kSerialMinCollected = kSerialLenPos + 1;
// A payload holds at least its start and length bytes.
constexpr size_t kMinPayload = TELE_POS_LEN + 1;

// The CRC bytes after the payload match.
bool CrcMatches(const uint8_t* payload, size_t length) {
  // The CRC of the payload is compared with the two bytes right after it, high byte first.
  const uint16_t crc = TeleCrc(payload, length);
  return payload[length] == static_cast<uint8_t>(crc >> 8) && payload[length + 1] == static_cast<uint8_t>(crc);
}

}  // namespace

uint16_t TeleCrc(const uint8_t* payload, size_t length) {
  uint16_t crc = 0;
  // Crc16 is folded over the bytes starting from 0; a length of 0 gives 0.
  for (size_t i = 0; i < length; ++i) crc = Crc16(crc, payload[i]);
  return crc;
}

size_t BuildSerialFrame(const uint8_t* payload, uint8_t* frame) {
  // The payload's own length byte decides how much is framed, and the frame needs room for that
  // length plus 6 bytes.
  const size_t length = payload[TELE_POS_LEN];
  frame[0] = kFrameMark;
  frame[1] = kFrameBegin;
  std::memcpy(frame + 2, payload, length);
  const uint16_t crc = TeleCrc(payload, length);
  frame[2 + length] = static_cast<uint8_t>(crc >> 8);
  frame[3 + length] = static_cast<uint8_t>(crc);
  frame[4 + length] = kFrameMark;
  frame[5 + length] = kFrameEnd;
  return length + SERIAL_FRAME_EXTRA;
}

size_t BuildLANFrame(const uint8_t* payload, uint8_t* frame) {
  std::memcpy(frame, kLanMagic, sizeof kLanMagic);
  frame[4] = 0;
  frame[5] = kLanKind;
  frame[6] = 0;
  frame[7] = 0;
  // Payload length 10 gives a 16-byte serial frame after the 8-byte header, 24 bytes in all.
  return kLanHeader + BuildSerialFrame(payload, frame + kLanHeader);
}

int SendSerialTele(int fd, const uint8_t* payload) {
  uint8_t frame[TELE_BUFFER_LEN];
  const size_t length = BuildSerialFrame(payload, frame);
  // Gives write's result as it is; a short write is not repeated.
  return static_cast<int>(plat::Write(fd, frame, length));
}

size_t SerialTeleRoom(const uint8_t* buffer) {
  // buffer[0] counts the bytes collected so far; the room is what is left of the TELE_BUFFER_LEN -
  // 1 frame bytes, capped at one read.
  const size_t room = TELE_BUFFER_LEN - 1 - buffer[0];
  return room < TELE_READ_MAX ? room : TELE_READ_MAX;
}

int CollectSerialTele(uint8_t* buffer, const uint8_t* bytes, size_t count) {
  size_t collected = buffer[0];
  uint8_t* frame = buffer + 1;
  const size_t room = TELE_BUFFER_LEN - 1 - collected;
  // Too many bytes fail before anything is copied, so the count stays as it was.
  if (count > room) return -1;
  std::memcpy(frame + collected, bytes, count);
  collected += count;
  buffer[0] = static_cast<uint8_t>(collected);
  // Returns 0 for "not complete yet" and -1 for a broken frame. After a non-zero result the caller
  // must clear buffer[0], because the payload overwrites it.
  if (collected == 0) return 0;
  if (frame[0] != kFrameMark) return -1;
  if (collected < kSerialMinCollected) return 0;
  const size_t length = frame[kSerialLenPos];
  // A length below the start and length bytes, or above TELE_PAYLOAD_MAX, makes the frame
  // unusable.
  if (length < kMinPayload || length > TELE_PAYLOAD_MAX) return -1;
  const size_t total = length + SERIAL_FRAME_EXTRA;
  if (collected < total) return 0;
  // Bytes beyond one whole frame make it a fault rather than the start of the next frame.
  if (collected > total) return -1;
  if (!CrcMatches(frame + 2, length)) return -1;
  // The payload is moved to the start of the buffer, over the count byte, and its length is
  // returned.
  std::memmove(buffer, frame + 2, length);
  return static_cast<int>(length);
}

int ReadSerialTele(int fd, uint8_t* buffer) {
  uint8_t bytes[TELE_READ_MAX];
  const size_t want = SerialTeleRoom(buffer);
  ssize_t got = 0;
  // With no room left nothing is read, and the bytes already collected are examined again.
  if (want > 0) {
    got = plat::Read(fd, bytes, want);
    if (got < 0) {
      // No data on the non-blocking descriptor counts as "not complete yet".
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      perror("ReadSerialTele");
      return -1;
    }
  }
  return CollectSerialTele(buffer, bytes, static_cast<size_t>(got));
}

int SendLANTele(int socket, const uint8_t* payload, uint32_t address, uint16_t port) {
  uint8_t frame[TELE_BUFFER_LEN + kLanHeader];
  const size_t length = BuildLANFrame(payload, frame);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  // The address is expected already in network order.
  to.sin_addr.s_addr = address;
  return static_cast<int>(sendto(socket, frame, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

int ReadLANTele(int socket, uint8_t* buffer, size_t* length, uint32_t* from) {
  // One byte more than is taken: a longer datagram shows as too long instead
  // of being cut to a frame that might pass.
  uint8_t datagram[TELE_READ_MAX + 1];
  sockaddr_in sender{};
  socklen_t senderLen = sizeof sender;
  const ssize_t got = recvfrom(socket, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&sender), &senderLen);
  if (got < 0) {
    // No data also returns -1, but only other errors are printed.
    if (errno != EAGAIN && errno != EWOULDBLOCK) perror("ReadLANTele: ");
    return -1;
  }
  if (CheckLANTele(datagram, static_cast<size_t>(got), buffer, length) != 0) return -1;
  // The sender's IPv4 address, in network order.
  if (from != nullptr) *from = sender.sin_addr.s_addr;
  return 0;
}

int CheckLANTele(const uint8_t* datagram, size_t size, uint8_t* buffer, size_t* length) {
  // Size bounds first, so the header checks below read only bytes that the datagram holds.
  if (size > TELE_READ_MAX || size < LAN_FRAME_EXTRA) return -1;
  if (std::memcmp(datagram, kLanMagic, sizeof kLanMagic) != 0 || datagram[4] != 0 || datagram[5] != kLanKind ||
      datagram[8] != kFrameMark || datagram[9] != kFrameBegin) {
    return -1;
  }
  const uint8_t* payload = datagram + kLanHeader + 2;
  const size_t payloadLen = payload[TELE_POS_LEN];
  // The size must equal the payload length plus LAN_FRAME_EXTRA exactly: no bytes before the
  // frame's end are missing and no trailing bytes are allowed.
  if (payloadLen < kMinPayload || size != payloadLen + LAN_FRAME_EXTRA) return -1;
  if (!CrcMatches(payload, payloadLen)) return -1;
  // buffer must hold up to TELE_READ_MAX - LAN_FRAME_EXTRA bytes.
  std::memcpy(buffer, payload, payloadLen);
  *length = payloadLen;
  return 0;
}

int InitOpenSocket(uint16_t port) {
  // Non-blocking, so an empty socket makes recvfrom fail with EAGAIN instead of waiting.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitOpenSocket: Create Socket");
    return -1;
  }
  const int on = 1;
  // Lets the port be bound again while an earlier socket on it still lingers; a failure here is
  // not checked.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitOpenSocket: Bind Socket");
    // On a failed bind the descriptor is closed and -1 returned, so the caller gets nothing to
    // close.
    close(fd);
    return -1;
  }
  return fd;
}
