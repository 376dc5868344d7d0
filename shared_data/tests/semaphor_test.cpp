// The lock of the Shared data area between processes.
#include "shared_data/semaphor.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <memory>
#include <string>

#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/tests/ipc_fixture.h"

namespace {

using shmtest::IpcTest;

using SemaphorTest = IpcTest;

TEST_F(SemaphorTest, SecondProcessWaitsUntilTheHolderUnlocks) {
  CConfigData data;
  ASSERT_TRUE(data.CreateConfigDataBuffer(true));
  CSemaphor& lock = data.GetSemaphor();
  ASSERT_EQ(lock.LockSemaphor(), 0);

  // The child announces itself, takes the lock and copies what it finds in
  // OFS_TINFO_STRATUM to OFS_TINFO_SQUALI.
  const pid_t child = RunChild([] {
    CConfigData* attached = new CConfigData;
    if (!attached->CreateConfigDataBuffer(false)) return 100;
    // The test relies on calls with a trailing 1 not waiting for the lock: the child announces
    // itself with one before blocking in the next read, and the parent reads with them while
    // holding the lock.
    attached->SetConfigByte(OFS_TINFO_RED_STATE, 1, 1);
    uint8_t seen = 0;
    attached->GetConfigByte(OFS_TINFO_STRATUM, &seen);
    attached->SetConfigByte(OFS_TINFO_SQUALI, seen);
    return 0;
  });
  ASSERT_GT(child, 0);
  const key_t sem_key = SemKey();
  // One process waiting for the value to rise means the child is stuck in the lock.
  ASSERT_TRUE(WaitUntil([&] { return SemWaiters(sem_key) == 1; })) << "child never blocked on the lock";
  uint8_t squali = 0xFF;
  data.GetConfigByte(OFS_TINFO_SQUALI, &squali, 1);
  EXPECT_EQ(squali, 0) << "child got past the lock while it was held";
  uint8_t announced = 0;
  data.GetConfigByte(OFS_TINFO_RED_STATE, &announced, 1);
  EXPECT_EQ(announced, 1);

  // Stratum changes before the unlock, so the child, reading it only after taking the lock, must
  // copy 42 and not 0.
  data.SetConfigByte(OFS_TINFO_STRATUM, 42, 1);  // written while still holding the lock
  ASSERT_EQ(lock.UnlockSemaphor(), 0);
  ASSERT_EQ(WaitChild(child), 0);
  data.GetConfigByte(OFS_TINFO_SQUALI, &squali);
  EXPECT_EQ(squali, 42);
  // Value 1 after the child exits means every lock taken during the test was given back.
  EXPECT_EQ(SemValue(SemKey()), 1);
}

TEST_F(SemaphorTest, LockOfADeadProcessIsReleased) {
  CSemaphor lock;
  // CreateSemaphor returns 1 on success; a third argument of 1 creates the set, 0 attaches to an
  // existing one.
  ASSERT_EQ(lock.CreateSemaphor(SemKey(), 0666, 1), 1);
  const key_t key = SemKey();
  const pid_t child = RunChild([key] {
    CSemaphor* attached = new CSemaphor;
    if (attached->CreateSemaphor(key, 0666, 0) != 1) return 100;
    if (attached->LockSemaphor() != 0) return 101;
    return SemValue(key) == 0 ? 0 : 102;  // dies holding the lock
  });
  ASSERT_EQ(WaitChild(child), 0);
  // The child ended with the value at 0, so 1 here shows the lock of a process that exits holding
  // it is released.
  EXPECT_EQ(SemValue(SemKey()), 1);
}

struct ValueCase {
  const char* name;
  int create;
  int expected_value;
};

TEST_F(SemaphorTest, CreatorResetsAnExistingSetToOne) {
  // A set left by an earlier run, its lock held.
  const int id = semget(SemKey(), 1, IPC_CREAT | 0666);
  ASSERT_GE(id, 0);
  CSemaphor holder;
  ASSERT_EQ(holder.CreateSemaphor(SemKey(), 0666, 0), 1);
  const ValueCase cases[] = {{"attached", 0, 0}, {"creator", 1, 1}};
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // InitSemaphor(0) marks the lock held again before each case.
    ASSERT_EQ(holder.InitSemaphor(0), 0);
    CSemaphor semaphore;
    ASSERT_EQ(semaphore.CreateSemaphor(SemKey(), 0666, c.create), 1);
    EXPECT_EQ(semaphore.GetSemId(), id);
    // Attaching keeps the held value 0 and the same id; creating over the set resets it to 1
    // without making a new set.
    EXPECT_EQ(SemValue(SemKey()), c.expected_value);
  }
}

TEST_F(SemaphorTest, OnlyTheCreatorRemovesTheSet) {
  CSemaphor creator;
  ASSERT_EQ(creator.CreateSemaphor(SemKey(), 0666, 1), 1);
  {
    CSemaphor attached;
    ASSERT_EQ(attached.CreateSemaphor(SemKey(), 0666, 0), 1);
    // An attached object reports 1 but leaves the set in place.
    EXPECT_EQ(attached.DestroySemaphor(), 1);
  }
  EXPECT_TRUE(SemExists(SemKey()));
  EXPECT_EQ(creator.DestroySemaphor(), 1);
  EXPECT_EQ(creator.GetSemId(), -1);
  EXPECT_FALSE(SemExists(SemKey()));
}

TEST_F(SemaphorTest, RemovingAGoneSetIsReported) {
  CSemaphor first;
  CSemaphor second;
  ASSERT_EQ(first.CreateSemaphor(SemKey(), 0666, 1), 1);
  ASSERT_EQ(second.CreateSemaphor(SemKey(), 0666, 1), 1);
  ASSERT_EQ(first.DestroySemaphor(), 1);
  testing::internal::CaptureStderr();
  // The second object still holds the id of a removed set, so semctl fails, 0 is returned and the
  // id is kept.
  EXPECT_EQ(second.DestroySemaphor(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ERROR DestroySemaphor : semctl: ", 0), 0u) << err;
  EXPECT_NE(second.GetSemId(), -1);
}

}  // namespace
