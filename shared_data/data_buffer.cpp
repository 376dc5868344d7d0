/*
 * Wraps a byte pointer and a size: either an attached System V segment from CreateDataBuffer or
 * caller memory from the constructor. All typed accessors go through Inside and Span, which check
 * against m_lSize. A cleared buffer (null pointer, size 0) therefore reads 0 and drops writes.
 * Words are built little-endian from bytes and double words from two words, so a partial write
 * near the end keeps only the whole bytes or halves that fit. DestroyDataBuffer undoes creation
 * only for the creator and then clears the object.
 */
#include "shared_data/data_buffer.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CDataBuffer::CDataBuffer(void* address, int32_t size)
    : m_pbyData(static_cast<uint8_t*>(address)), m_lSize(size) {}

CDataBuffer& CDataBuffer::operator=(const CDataBuffer& other) {
  if (this == &other) return *this;
  m_lSize = other.m_lSize;
  // Only the size changes when either pointer is null; memmove copes with overlapping memory.
  if (m_pbyData != nullptr && other.m_pbyData != nullptr && m_lSize > 0) {
    std::memmove(m_pbyData, other.m_pbyData, static_cast<size_t>(m_lSize));
  }
  return *this;
}

int CDataBuffer::CreateDataBuffer(key_t key, int32_t size, int mode, int create) {
  // IPC_EXCL makes creation fail with EEXIST when the key is taken, which leads to the re-use path
  // below.
  const int flags = create != 0 ? (mode | IPC_CREAT | IPC_EXCL) : mode;
  int id = shmget(key, static_cast<size_t>(size), flags);
  if (id < 0 && errno == EEXIST) {
    std::printf("Use existing shm\n");
    // The mask keeps the permission bits and drops any IPC flags; the requested size still has to
    // fit the existing segment.
    id = shmget(key, static_cast<size_t>(size), mode & 0xfff);
  }
  if (id < 0) {
    std::fprintf(stderr, "ERROR CDataBuffer : shmget: %s\n", std::strerror(errno));
    return 0;
  }
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    std::fprintf(stderr, "ERROR CDataBuffer : shmat: %s\n", std::strerror(errno));
    return 0;
  }
  m_nShmId = id;
  m_pbyData = static_cast<uint8_t*>(address);
  // Only the low byte counts: create 0x100 creates the segment yet leaves this object a
  // non-creator. A restarted creator that re-used a segment becomes creator as well.
  m_byCreator = static_cast<uint8_t>(create & 0xff);
  std::printf("CreateDataBuffer: attaching shared mem with ID %d\n", id);
  std::printf("CreateDataBuffer: shared mem allocated at address %p\n", address);
  m_lSize = size;
  return 1;
}

int CDataBuffer::DestroyDataBuffer() {
  if (m_byCreator == 0) return 1;
  // Failures here are only reported; the object is cleared and 1 is returned either way.
  if (shmdt(m_pbyData) < 0) {
    std::fprintf(stderr, "ERROR CDataBuffer : shmdt: %s\n", std::strerror(errno));
  }
  if (shmctl(m_nShmId, IPC_RMID, nullptr) < 0) {
    std::fprintf(stderr, "ERROR CDataBuffer : shmctl: %s\n", std::strerror(errno));
  }
  std::printf("shared mem with ID %d marked to destroy\n", m_nShmId);
  // The memory is gone: nothing may reach it through this object any more.
  m_byCreator = 0;
  m_nShmId = -1;
  ClearBuffer();
  return 1;
}

void CDataBuffer::ClearBuffer() {
  m_lSize = 0;
  m_pbyData = nullptr;
}

bool CDataBuffer::Inside(int32_t pos, int32_t n) const {
  // The sum is taken in 64 bits so that pos INT32_MAX with n 4 cannot wrap back into range.
  return pos >= 0 && static_cast<int64_t>(pos) + n <= m_lSize;
}

int32_t CDataBuffer::Span(int32_t pos, int32_t len) const {
  if (len <= 0 || !Inside(pos, 1)) return 0;
  const int32_t room = m_lSize - pos;
  // Example: size 8, pos 5, len 8 gives room 3, so 3 bytes.
  return len < room ? len : room;
}

uint8_t CDataBuffer::GetByteAt(int32_t pos) const {
  return Inside(pos, 1) ? m_pbyData[pos] : 0;
}

void CDataBuffer::SetByteAt(int32_t pos, uint8_t value) {
  if (Inside(pos, 1)) m_pbyData[pos] = value;
}

uint16_t CDataBuffer::GetWordAt(int32_t pos) const {
  if (!Inside(pos, 2)) return 0;
  return static_cast<uint16_t>(m_pbyData[pos] | (m_pbyData[pos + 1] << 8));
}

void CDataBuffer::SetWordAt(int32_t pos, uint16_t value) {
  if (!Inside(pos, 1)) return;
  m_pbyData[pos] = static_cast<uint8_t>(value & 0xff);
  // With pos at the last byte, only the low byte is stored.
  if (Inside(pos, 2)) m_pbyData[pos + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t CDataBuffer::GetDWordAt(int32_t pos) const {
  if (!Inside(pos, 4)) return 0;
  return static_cast<uint32_t>(GetWordAt(pos)) | (static_cast<uint32_t>(GetWordAt(pos + 2)) << 16);
}

void CDataBuffer::SetDWordAt(int32_t pos, uint32_t value) {
  if (Inside(pos, 2)) SetWordAt(pos, static_cast<uint16_t>(value & 0xffff));
  // Each half is written only if it fits. For size 8, pos 5 stores the low half at bytes 5 and 6,
  // while pos 7 stores nothing.
  if (Inside(pos, 4)) SetWordAt(pos + 2, static_cast<uint16_t>(value >> 16));
}

float CDataBuffer::GetFloatAt(int32_t pos) {
  m_lScratch = GetDWordAt(pos);
  float value;
  std::memcpy(&value, &m_lScratch, sizeof(value));
  return value;
}

void CDataBuffer::SetFloatAt(int32_t pos, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  SetDWordAt(pos, bits);
}

int32_t CDataBuffer::GetBufferAt(int32_t pos, void* dst, int32_t len) const {
  const int32_t n = Span(pos, len);
  if (n > 0) std::memcpy(dst, m_pbyData + pos, static_cast<size_t>(n));
  return n;
}

int32_t CDataBuffer::SetBufferAt(int32_t pos, const void* src, int32_t len) {
  const int32_t n = Span(pos, len);
  if (n > 0) std::memcpy(m_pbyData + pos, src, static_cast<size_t>(n));
  return n;
}

int32_t CDataBuffer::GetStringAt(int32_t pos, char* dst, int32_t len) const {
  if (len < 0) return 0;
  const int32_t n = GetBufferAt(pos, dst, len);
  // The NUL goes right after the copied bytes, so a pos outside the buffer leaves dst empty.
  dst[n] = '\0';
  return n;
}

int32_t CDataBuffer::SetStringAt(int32_t pos, const char* src, int32_t len) {
  const int32_t n = Span(pos, len);
  int32_t i = 0;
  // Characters stop at src's NUL or at the slot end, and the rest is padded with NULs. n is
  // returned even when the text is shorter.
  for (; i < n && src[i] != '\0'; ++i) m_pbyData[pos + i] = static_cast<uint8_t>(src[i]);
  for (; i < n; ++i) m_pbyData[pos + i] = 0;
  return n;
}
