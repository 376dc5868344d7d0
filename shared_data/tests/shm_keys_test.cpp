// Keys of the Shared data area: the device's fixed keys or the environment's.
#include "shared_data/shm_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct KeyCase {
  const char* text;
  bool valid;
  key_t key;
};

TEST(ShmKeysTest, ParsesDecimalAndHexKeys) {
  // Accepted: nonzero decimal or 0x/0X hex fitting 32 bits, where 4294967295 and 0xFFFFFFFF both
  // give -1 in the signed key_t. Rejected: empty, zero, a bare prefix, trailing text, a sign, a
  // leading space, more than 32 bits.
  const KeyCase cases[] = {
      {"4911", true, 4911},          {"0x1A2b", true, 0x1A2B}, {"0X10", true, 16},
      {"4294967295", true, -1},      {"0xFFFFFFFF", true, -1}, {"", false, 0},
      {"0", false, 0},               {"0x0", false, 0},        {"0x", false, 0},
      {"12x", false, 0},             {"-5", false, 0},         {" 5", false, 0},
      {"4294967296", false, 0},      {"0x100000000", false, 0}, {"abc", false, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.text);
    // 12345 stays when parsing fails, showing a rejected text leaves the output untouched.
    key_t key = 12345;
    EXPECT_EQ(ParseIpcKey(c.text, &key), c.valid);
    EXPECT_EQ(key, c.valid ? c.key : 12345);
  }
}

// Saves and restores the two variables around a test.
class ShmKeysEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save(SHM_KEY_ENV, &shm_saved_, &shm_was_set_);
    Save(SEM_KEY_ENV, &sem_saved_, &sem_was_set_);
    // Each test starts with neither variable set; TearDown restores the outer value or unsets a
    // variable that was absent.
    unsetenv(SHM_KEY_ENV);
    unsetenv(SEM_KEY_ENV);
  }
  void TearDown() override {
    Restore(SHM_KEY_ENV, shm_saved_, shm_was_set_);
    Restore(SEM_KEY_ENV, sem_saved_, sem_was_set_);
  }

 private:
  static void Save(const char* name, std::string* value, bool* was_set) {
    const char* text = std::getenv(name);
    *was_set = text != nullptr;
    // The text is copied since a later setenv may reuse the memory getenv returned.
    if (text != nullptr) *value = text;
  }
  static void Restore(const char* name, const std::string& value, bool was_set) {
    if (was_set) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::string shm_saved_, sem_saved_;
  bool shm_was_set_ = false, sem_was_set_ = false;
};

TEST_F(ShmKeysEnvTest, DeviceKeysWithoutEnvironment) {
  const tstShmKeys keys = GetShmKeys();
  EXPECT_EQ(keys.lShmKey, 4911);
  EXPECT_EQ(keys.lSemKey, 101);
}

TEST_F(ShmKeysEnvTest, EnvironmentReplacesEachKey) {
  setenv(SHM_KEY_ENV, "0x5000", 1);
  // Each variable replaces only its own key: the semaphore key stays 101 until its variable is
  // set.
  EXPECT_EQ(GetShmKeys().lShmKey, 0x5000);
  EXPECT_EQ(GetShmKeys().lSemKey, 101);
  setenv(SEM_KEY_ENV, "7001", 1);
  EXPECT_EQ(GetShmKeys().lSemKey, 7001);
}

TEST_F(ShmKeysEnvTest, InvalidValueFallsBackAndIsReported) {
  setenv(SHM_KEY_ENV, "shm", 1);
  testing::internal::CaptureStderr();
  const tstShmKeys keys = GetShmKeys();
  const std::string err = testing::internal::GetCapturedStderr();
  // An unparsable value falls back to the fixed key and names the variable on stderr.
  EXPECT_EQ(keys.lShmKey, 4911);
  EXPECT_NE(err.find("GetShmKeys: invalid ORB_SHM_KEY"), std::string::npos) << err;
}

}  // namespace
