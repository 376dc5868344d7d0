// The Shared data area between processes: creation, attaching, typed access
// through CConfigData, re-use and removal of the System V objects.
#include "shared_data/config_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "shared_data/data_offsets.h"
#include "shared_data/tests/ipc_fixture.h"

namespace {

using shmtest::IpcTest;

// A sample of each access type at real slots.
void WriteSample(CConfigData& data) {
  data.SetConfigByte(OFS_TINFO_STRATUM, 3);
  data.SetConfigWord(OFS_NTP_KEY_REQUEST, 0xBEEF);  // unaligned slot
  // A negative value checks the signed round trip through the unsigned double word.
  data.SetConfigLong(OFS_TINFO_OFFSET_US, -123456);
  data.SetConfigFloat(OFS_POWER_U1, 23.75f);
  data.SetConfigString(OFS_NWINFO0_HOSTNAME, "orb7710-abcd", 12);  // fills the slot
  const uint8_t mask[8] = {0xFF, 0, 0x80, 1, 2, 3, 4, 0x55};
  data.SetConfigData(OFS_AL_RELAY_MASK, mask, 8);
}

// 0 when the sample reads back, else the number of the first mismatch.
int CheckSample(CConfigData& data) {
  uint8_t byte = 0;
  uint16_t word = 0;
  int32_t value = 0;
  float volts = 0;
  // 12 slot bytes plus the NUL that GetConfigString writes after them.
  char host[13];
  uint8_t mask[8] = {};
  const uint8_t expected_mask[8] = {0xFF, 0, 0x80, 1, 2, 3, 4, 0x55};
  data.GetConfigByte(OFS_TINFO_STRATUM, &byte);
  data.GetConfigWord(OFS_NTP_KEY_REQUEST, &word);
  data.GetConfigLong(OFS_TINFO_OFFSET_US, &value);
  data.GetConfigFloat(OFS_POWER_U1, &volts);
  data.GetConfigString(OFS_NWINFO0_HOSTNAME, host, 12);
  data.GetConfigData(OFS_AL_RELAY_MASK, mask, 8);
  // Distinct codes name the first field that failed when the result comes back from a child.
  if (byte != 3) return 1;
  if (word != 0xBEEF) return 2;
  if (value != -123456) return 3;
  // Exact comparison holds because 23.75 is exactly representable in single precision.
  if (volts != 23.75f) return 4;
  if (std::strcmp(host, "orb7710-abcd") != 0) return 5;
  if (std::memcmp(mask, expected_mask, 8) != 0) return 6;
  return 0;
}

// A second program of the device: attaches without creating.
int InAttachedProcess(int (*work)(CConfigData&)) {
  // Never deleted, so the destructor does not run in the child.
  CConfigData* data = new CConfigData;
  // 100 lies outside CheckSample's codes 0 to 6.
  if (!data->CreateConfigDataBuffer(false)) return 100;
  return work(*data);  // the process ends without detaching, as the programs do
}

class ConfigDataTest : public IpcTest {
 protected:
  std::unique_ptr<CConfigData> Create() {
    auto data = std::make_unique<CConfigData>();
    EXPECT_TRUE(data->CreateConfigDataBuffer(true));
    return data;
  }
};

// Child and parent use separate attachments of the same segment, so bytes written by one appear to
// the other.
TEST_F(ConfigDataTest, ParentSeesTheWritesOfAnAttachedChild) {
  auto data = Create();
  const pid_t child = RunChild([] {
    return InAttachedProcess([](CConfigData& d) {
      WriteSample(d);
      return 0;
    });
  });
  ASSERT_EQ(WaitChild(child), 0);
  EXPECT_EQ(CheckSample(*data), 0);
}

TEST_F(ConfigDataTest, AttachedChildSeesTheWritesOfTheCreator) {
  auto data = Create();
  WriteSample(*data);
  const pid_t child = RunChild([] { return InAttachedProcess(CheckSample); });
  EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(ConfigDataTest, CreatorMakesAZeroFilledBlockOfTheDeviceSize) {
  testing::internal::CaptureStdout();
  auto data = Create();
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  const CDataBuffer& block = data->GetDataBuffer();
  // The size is SHM_DATA_SIZE; a new System V segment starts zero-filled.
  EXPECT_EQ(block.GetBufferSize(), 7876);
  EXPECT_NE(out.find("CreateDataBuffer: attaching shared mem with ID " + std::to_string(block.GetShmId()) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("CreateDataBuffer: shared mem allocated at address "), std::string::npos) << out;
  // No re-use message means the segment was new, created under IPC_EXCL.
  EXPECT_EQ(out.find("Use existing shm"), std::string::npos);
  const uint8_t* bytes = block.GetBufferAddr();
  int nonzero = 0;
  for (int i = 0; i < 7876; ++i) nonzero += bytes[i] != 0;
  EXPECT_EQ(nonzero, 0);
  // InitSemaphor set the value to 1, so the lock starts free.
  EXPECT_EQ(SemValue(SemKey()), 1);
}

TEST_F(ConfigDataTest, ByteWriteLeavesTheRestOfTheSlot) {
  auto data = Create();
  // Stored low byte first as DD CC BB AA; the byte write replaces only DD, which gives 0xAABBCC11.
  data->SetConfigLong(OFS_DCF_MODE, static_cast<int32_t>(0xAABBCCDDu));
  data->SetConfigByte(OFS_DCF_MODE, 0x11);
  uint32_t slot = 0;
  data->GetConfigLong(OFS_DCF_MODE, &slot);
  EXPECT_EQ(slot, 0xAABBCC11u);
}

TEST_F(ConfigDataTest, AccessWithoutLockWorksWhileTheLockIsHeld) {
  auto data = Create();
  // With the value at 0, any locking access here would block this test forever; nolock 1 skips the
  // semaphore.
  ASSERT_EQ(data->GetSemaphor().LockSemaphor(), 0);
  data->SetConfigByte(OFS_SNMP_CHANGED, 1, 1);
  uint8_t value = 0;
  data->GetConfigByte(OFS_SNMP_CHANGED, &value, 1);
  EXPECT_EQ(value, 1);
  data->GetSemaphor().UnlockSemaphor();
  // A value of 1 again shows that the accesses neither took nor released the lock.
  EXPECT_EQ(SemValue(SemKey()), 1);
}

TEST_F(ConfigDataTest, RestartedCreatorReusesTheOldBlock) {
  auto first = Create();
  first->SetConfigLong(OFS_ORB_STATE, 0x101);
  // A daemon started again while the old segment is there takes it over.
  auto second = std::make_unique<CConfigData>();
  testing::internal::CaptureStdout();
  // The semaphore and the segment both hit EEXIST and are re-used, and the second object becomes
  // creator too.
  const bool created = second->CreateConfigDataBuffer(true);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(created);
  EXPECT_NE(out.find("Use existing shm\n"), std::string::npos) << out;
  int32_t state = 0;
  second->GetConfigLong(OFS_STATE, &state);
  EXPECT_EQ(state, 0x101);
}

struct MissingCase {
  const char* name;
  bool semaphore_exists;
  const char* message;
};

TEST_F(ConfigDataTest, AttachFailsWhileTheAreaDoesNotExist) {
  // The semaphore is got before the segment, so its failure comes first. With a semaphore present,
  // the segment step is the one that fails.
  const MissingCase cases[] = {
      {"nothing", false, "ERROR CreateSemaphor : semget: "},
      {"semaphore only", true, "ERROR CDataBuffer : shmget: "},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSemaphor semaphore;
    if (c.semaphore_exists) {
      // Created here so that its destructor removes it at the end of the iteration.
      ASSERT_EQ(semaphore.CreateSemaphor(SemKey(), 0666, 1), 1);
    }
    CConfigData data;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(data.CreateConfigDataBuffer(false));
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind from position 0 checks that stderr begins with the message.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    // Attaching uses no IPC_CREAT, so a failure leaves no segment behind.
    EXPECT_FALSE(ShmExists(ShmKey()));
  }
}

TEST_F(ConfigDataTest, OnlyTheCreatorRemovesTheArea) {
  auto creator = Create();
  auto attached = std::make_unique<CConfigData>();
  ASSERT_TRUE(attached->CreateConfigDataBuffer(false));
  // A non-creator's destructor leaves both objects in place.
  attached.reset();
  EXPECT_TRUE(ShmExists(ShmKey()));
  EXPECT_TRUE(SemExists(SemKey()));
  const int id = creator->GetDataBuffer().GetShmId();
  testing::internal::CaptureStdout();
  creator.reset();
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  // Removing the semaphore prints nothing when it succeeds, so this line is all of the output.
  EXPECT_EQ(out, "shared mem with ID " + std::to_string(id) + " marked to destroy\n");
  EXPECT_FALSE(ShmExists(ShmKey()));
  EXPECT_FALSE(SemExists(SemKey()));
}

TEST_F(ConfigDataTest, CreatorFlagIsTheLowByteOfCreate) {
  CDataBuffer block;
  // 0x100 is nonzero, so the segment is created, but its low byte 0 leaves the object a
  // non-creator.
  ASSERT_EQ(block.CreateDataBuffer(ShmKey(), 64, 0666, 0x100), 1);
  EXPECT_FALSE(block.IsCreator());
  block.DestroyDataBuffer();
  // Destroying as a non-creator returns at once, so the segment remains.
  EXPECT_TRUE(ShmExists(ShmKey()));
}

}  // namespace
