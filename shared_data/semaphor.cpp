/*
 * Holds the id of a one-semaphore System V set that serves as a lock. The creator sets it to 1;
 * LockSemaphor subtracts 1 and UnlockSemaphor adds 1, both through Operate. Only the creator
 * removes the set, from DestroySemaphor or the destructor.
 */
#include "shared_data/semaphor.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The caller of semctl defines this union (Linux semctl(2)).
union semun {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

}  // namespace

CSemaphor::~CSemaphor() {
  if (m_nSemId != -1) DestroySemaphor();
}

int CSemaphor::CreateSemaphor(key_t key, int mode, int create) {
  const int flags = create != 0 ? (mode | IPC_CREAT | IPC_EXCL) : mode;
  int id = semget(key, 1, flags);
  if (id < 0 && errno == EEXIST) id = semget(key, 1, mode & 0xfff);
  if (id < 0) {
    std::fprintf(stderr, "ERROR CreateSemaphor : semget: %s\n", std::strerror(errno));
    m_nSemId = -1;
    return 0;
  }
  m_nSemId = id;
  m_byCreator = static_cast<uint8_t>(create & 0xff);
  if (create != 0 && InitSemaphor(1) < 0) {
    std::fprintf(stderr, "ERROR CreateSemaphor : semget: %s\n", std::strerror(errno));
    m_nSemId = -1;
    return 0;
  }
  return 1;
}

int CSemaphor::InitSemaphor(int value) {
  semun arg;
  arg.val = value;
  return semctl(m_nSemId, 0, SETVAL, arg);
}

int CSemaphor::Operate(short delta) {
  sembuf op{};
  op.sem_num = 0;
  op.sem_op = delta;
  op.sem_flg = SEM_UNDO;
  int result;
  do {
    result = semop(m_nSemId, &op, 1);
  } while (result < 0 && errno == EINTR);
  return result;
}

int CSemaphor::LockSemaphor() { return Operate(-1); }

int CSemaphor::UnlockSemaphor() { return Operate(1); }

int CSemaphor::DestroySemaphor() {
  if (m_byCreator == 0) return 1;
  if (semctl(m_nSemId, 0, IPC_RMID) < 0) {
    std::fprintf(stderr, "ERROR DestroySemaphor : semctl: %s\n", std::strerror(errno));
    return 0;
  }
  // Reset so that the destructor does not try a second removal. After a failure the id stays, and
  // the destructor tries again.
  m_nSemId = -1;
  return 1;
}
