// The frames that carry the status telegram (state_tele.h) to the partner:
// on the serial line 0xFE 0x01, payload, CRC high, CRC low, 0xFE 0x02; over
// UDP "KARU", 0, 3, 0, 0, then the serial frame. The CRC is the CRC-16 of
// daemon/hw/crc16.h over the payload, from 0.
//
// Received frames are outside input: every length in them is checked
// against the buffers before a byte is copied.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SERIAL_FRAME_EXTRA = 6;   // frame bytes around the payload
constexpr size_t LAN_FRAME_EXTRA = 14;
constexpr size_t TELE_READ_MAX = 100;      // bytes taken in one read
constexpr uint16_t STATE_DEFAULT_PORT = 14338;

// Room a receive buffer of ReadSerialTele and ReadLANTele needs: byte 0
// counts the serial bytes collected (at most 255), the frame follows. A
// frame announcing a payload longer than TELE_PAYLOAD_MAX is refused.
constexpr size_t TELE_BUFFER_LEN = 256;
constexpr size_t TELE_PAYLOAD_MAX = TELE_BUFFER_LEN - 1 - SERIAL_FRAME_EXTRA;

uint16_t TeleCrc(const uint8_t* payload, size_t length);

// Builds the serial frame of the payload (length = payload[1]) into frame
// (room for payload length + 6); returns the frame length.
size_t BuildSerialFrame(const uint8_t* payload, uint8_t* frame);
size_t BuildLANFrame(const uint8_t* payload, uint8_t* frame);

// Writes the serial frame of the payload; the bytes written or -1.
int SendSerialTele(int fd, const uint8_t* payload);

// Collects a serial frame in buffer (TELE_BUFFER_LEN bytes; byte 0 = bytes
// collected so far, 0 for a new frame) with one non-blocking read of up to
// 100 bytes. 0: incomplete, or nothing to read. -1: not a frame (no 0xFE
// first, more bytes than the frame announces, a length that cannot be a
// frame, a CRC mismatch, a read error reported with perror "ReadSerialTele").
// Else the payload stands at the start of buffer and its length is returned.
int ReadSerialTele(int fd, uint8_t* buffer);
// The collection without the read: appends count bytes (-1 when they do not
// fit the buffer's free room) and tells as above.
int CollectSerialTele(uint8_t* buffer, const uint8_t* bytes, size_t count);
// How many bytes the next read may take (at most 100).
size_t SerialTeleRoom(const uint8_t* buffer);

// Sends the LAN frame of the payload to address (network order) and port;
// the bytes sent or -1.
int SendLANTele(int socket, const uint8_t* payload, uint32_t address, uint16_t port);

// Reads one datagram. 0 with the payload at the start of buffer
// (TELE_BUFFER_LEN bytes) and its length in *length when it is a valid
// frame; -1 otherwise (errors other than an empty socket are reported with
// perror "ReadLANTele: "). The sender's address goes to *from when given.
int ReadLANTele(int socket, uint8_t* buffer, size_t* length, uint32_t* from = nullptr);
// The check of a received datagram of `size` bytes: 0 with the payload in
// buffer and its length in *length, or -1.
int CheckLANTele(const uint8_t* datagram, size_t size, uint8_t* buffer, size_t* length);

// A non-blocking IPv4 UDP socket with address reuse, bound to the port on
// all addresses; -1 after the log line.
int InitOpenSocket(uint16_t port);
