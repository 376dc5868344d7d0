// The lock of the Shared data area: a System V set of one semaphore, taken
// with SEM_UNDO so that a process dying with the lock held releases it.
#pragma once

#include <sys/types.h>

#include <cstdint>

class CSemaphor {
 public:
  CSemaphor() = default;
  CSemaphor(const CSemaphor&) = delete;
  CSemaphor& operator=(const CSemaphor&) = delete;
  // Removes the set when this object created it and it still exists.
  ~CSemaphor();

  // Gets (create = 0) or creates (create != 0) the set `key` with permission
  // bits `mode`; an existing set is re-used. The creator sets the value to 1,
  // also for a set it found. Returns 1, or 0 with a message on standard error.
  int CreateSemaphor(key_t key, int mode, int create);
  // SETVAL on semaphore 0; the system call's result.
  int InitSemaphor(int value);
  // Waits until the value is above 0 and decrements it. Returns 0, or -1 when
  // the set is gone.
  int LockSemaphor();
  int UnlockSemaphor();
  // Creator only: removes the set. Returns 1, or 0 with a message on standard
  // error; non-creators return 1 at once.
  int DestroySemaphor();

  int GetSemId() const { return m_nSemId; }
  bool IsCreator() const { return m_byCreator != 0; }

 private:
  int Operate(short delta);

  int m_nSemId = -1;
  uint8_t m_byCreator = 0;
};
