/*
 * Gives each test System V keys of its own, exports them through the two key variables for the
 * code under test, and removes whatever was created under them in TearDown. Static helpers query a
 * semaphore set by key, run code in a forked child, collect its exit status and poll a condition
 * with a time limit.
 */
#include "shared_data/tests/ipc_fixture.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared_data/shm_keys.h"

namespace shmtest {

namespace {

int key_counter = 0;

// A key pair nobody uses: the process id and a counter, far above the
// device's fixed keys.
key_t FreshKey() {
  for (;;) {
    // Bits 8 to 29 carry the pid and the low byte the counter: pid 1234 with counter 1 gives
    // 0x4D201, and 0x4004D201 once bit 30 is set.
    const int low = (getpid() & 0x3fffff) << 8 | (++key_counter & 0xff);
    const key_t key = static_cast<key_t>(0x40000000 | low);
    // A key is taken only when neither a segment nor a semaphore set exists under it; otherwise
    // the counter moves on.
    if (shmget(key, 0, 0) < 0 && semget(key, 0, 0) < 0) return key;
  }
}

void RemoveAll(key_t shm_key, key_t sem_key) {
  const int shm_id = shmget(shm_key, 0, 0);
  if (shm_id >= 0) shmctl(shm_id, IPC_RMID, nullptr);
  const int sem_id = semget(sem_key, 0, 0);
  if (sem_id >= 0) semctl(sem_id, 0, IPC_RMID);
}

int SemCtl(key_t key, int command) {
  const int id = semget(key, 0, 0);
  return id < 0 ? -1 : semctl(id, 0, command);
}

}  // namespace

void IpcTest::SetUp() {
  shm_key_ = FreshKey();
  sem_key_ = shm_key_;  // semaphores have a key space of their own
  setenv(SHM_KEY_ENV, std::to_string(shm_key_).c_str(), 1);
  setenv(SEM_KEY_ENV, std::to_string(sem_key_).c_str(), 1);
}

void IpcTest::TearDown() {
  RemoveAll(shm_key_, sem_key_);
  unsetenv(SHM_KEY_ENV);
  unsetenv(SEM_KEY_ENV);
}

bool IpcTest::ShmExists(key_t key) { return shmget(key, 0, 0) >= 0; }

bool IpcTest::SemExists(key_t key) { return semget(key, 0, 0) >= 0; }

int IpcTest::SemValue(key_t key) { return SemCtl(key, GETVAL); }

int IpcTest::SemWaiters(key_t key) { return SemCtl(key, GETNCNT); }

pid_t IpcTest::RunChild(const std::function<int()>& body) {
  // _exit below skips stdio flushing, so the child flushes itself; flushing first keeps buffered
  // parent output from being written by both processes.
  std::fflush(nullptr);  // no buffered output twice
  const pid_t pid = fork();
  if (pid == 0) {
    const int status = body();
    std::fflush(nullptr);
    _exit(status);
  }
  return pid;
}

int IpcTest::WaitChild(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool IpcTest::WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 20000; ++i) {
    if (condition()) return true;
    usleep(1000);
  }
  return false;
}

}  // namespace shmtest
