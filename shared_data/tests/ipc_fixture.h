// Test fixture for the System V objects of the Shared data area: every test
// gets keys of its own (set in ORB_SHM_KEY / ORB_SEM_KEY) and everything
// created under them is removed afterwards, also when the test fails.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>

namespace shmtest {

class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  key_t ShmKey() const { return shm_key_; }
  key_t SemKey() const { return sem_key_; }

  static bool ShmExists(key_t key);
  static bool SemExists(key_t key);
  static int SemValue(key_t key);
  // Processes blocked waiting for the semaphore to rise.
  static int SemWaiters(key_t key);

  // Runs `body` in a child process whose exit status is its result.
  static pid_t RunChild(const std::function<int()>& body);
  // Exit status of a child, -1 when it did not exit normally.
  static int WaitChild(pid_t pid);
  // Polls `condition` until it holds; false when it never does (a hung test
  // fails instead of blocking the run).
  static bool WaitUntil(const std::function<bool()>& condition);

 private:
  key_t shm_key_ = 0;
  key_t sem_key_ = 0;
};

// The same key handling as a member, for fixtures that already derive from
// another fixture (a device root, say).
class IpcKeys : public IpcTest {
 public:
  void Begin() { SetUp(); }
  void End() { TearDown(); }

 private:
  void TestBody() override {}
};

}  // namespace shmtest
