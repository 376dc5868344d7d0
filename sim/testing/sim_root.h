// Test fixture: a fresh simulated device root for each test, installed as
// the platform backend, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/backend.h"
#include "sim/board/board.h"

namespace sim {

class SimRootTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& Root() const { return root_; }
  Board& board() { return *board_; }
  // Host path of a device path under the root.
  std::string HostPath(const std::string& device_path) const { return board_->HostPath(device_path); }
  // Writes / reads a whole file by device path.
  void WriteFile(const std::string& device_path, const std::string& content) const;
  std::string ReadFile(const std::string& device_path) const;

 private:
  std::string root_;
  std::unique_ptr<Board> board_;
  std::unique_ptr<plat::Backend> previous_;
};

}  // namespace sim
