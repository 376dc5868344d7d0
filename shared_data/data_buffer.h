// A block of bytes with bounds-checked, little-endian typed access: the
// System V shared-memory segment of the Shared data area, or plain memory.
//
// Every accessor checks against the buffer size: reads outside give 0,
// writes outside are dropped byte by byte. Multi-byte values are
// little-endian whatever the host: 16-bit values low byte first, 32-bit
// values as two 16-bit halves, low half first; a float as the 32 bits of
// its IEEE 754 single-precision form.
#pragma once

#include <sys/types.h>

#include <cstdint>

class CDataBuffer {
 public:
  CDataBuffer() = default;
  // Wraps existing memory; no shared memory is involved.
  CDataBuffer(void* address, int32_t size);
  CDataBuffer(const CDataBuffer&) = delete;
  // Copies the other buffer's size and that many bytes into this buffer's
  // memory, which must be large enough.
  CDataBuffer& operator=(const CDataBuffer& other);

  // Gets (create = 0) or creates (create != 0) the segment `key` of `size`
  // bytes with permission bits `mode` and attaches it. An existing segment is
  // re-used when creation finds one ("Use existing shm"). Returns 1, or 0 with
  // a message on standard error. The low byte of `create` is the creator flag.
  int CreateDataBuffer(key_t key, int32_t size, int mode, int create);
  // Creator only: detaches the segment and marks it for removal. Returns 1.
  int DestroyDataBuffer();

  uint8_t* GetBufferAddr() const { return m_pbyData; }
  void SetBufferAddr(void* address) { m_pbyData = static_cast<uint8_t*>(address); }
  int32_t GetBufferSize() const { return m_lSize; }
  void SetBufferSize(int32_t size) { m_lSize = size; }
  void ClearBuffer();
  int GetShmId() const { return m_nShmId; }
  bool IsCreator() const { return m_byCreator != 0; }

  uint8_t GetByteAt(int32_t pos) const;
  void SetByteAt(int32_t pos, uint8_t value);
  uint16_t GetWordAt(int32_t pos) const;
  void SetWordAt(int32_t pos, uint16_t value);
  uint32_t GetDWordAt(int32_t pos) const;
  void SetDWordAt(int32_t pos, uint32_t value);
  // Passes the bits through a member: callers sharing one object serialise.
  float GetFloatAt(int32_t pos);
  void SetFloatAt(int32_t pos, float value);

  // Copy up to `len` bytes between the block at `pos` and the caller's
  // memory, stopping at the end of the buffer. They return the number of
  // bytes copied, 0 when `len` is not positive or `pos` is outside.
  int32_t GetBufferAt(int32_t pos, void* dst, int32_t len) const;
  int32_t SetBufferAt(int32_t pos, const void* src, int32_t len);
  // As GetBufferAt, and writes a NUL right after the bytes copied: `dst` must
  // hold `len` + 1 bytes.
  int32_t GetStringAt(int32_t pos, char* dst, int32_t len) const;
  // Writes the text of `src` into the `len` bytes at `pos`: its characters up
  // to its NUL, then NULs up to `len` (the text fills the slot at most; a text
  // of `len` characters or more is not terminated inside the slot). Returns
  // the number of bytes written.
  int32_t SetStringAt(int32_t pos, const char* src, int32_t len);

 private:
  // True when the `n` bytes from `pos` lie inside the buffer.
  bool Inside(int32_t pos, int32_t n) const;
  // Bytes from `pos` to the end of the buffer, at most `len`; 0 outside.
  int32_t Span(int32_t pos, int32_t len) const;

  uint8_t* m_pbyData = nullptr;
  int32_t m_lSize = 0;
  int m_nShmId = -1;
  uint32_t m_lScratch = 0;
  uint8_t m_byCreator = 0;
};
