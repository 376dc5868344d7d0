// The board's state records shared by the processes of a device: what one
// mapping stores the others read, changes are whole and exclusive, and older
// roots keep their memories.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "sim/board/board_map.h"
#include "sim/board/board_state.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

struct Counter {
  uint32_t value = 7;  // of a fresh board
};

// Every word tells the change number k; a torn read mixes two.
struct Pattern {
  uint32_t words[128] = {};
};

Pattern PatternOf(uint32_t k) {
  Pattern p;
  for (uint32_t i = 0; i < 128; ++i) p.words[i] = k ^ (i * 0x9E3779B9u);
  return p;
}

bool Whole(const Pattern& p) {
  const Pattern expected = PatternOf(p.words[0]);
  for (uint32_t i = 0; i < 128; ++i) {
    if (p.words[i] != expected.words[i]) return false;
  }
  return true;
}

class BoardStateTest : public SimRootTest {
 protected:
  // Another process's view of the same root: a board of its own mapping.
  Board Other() const { return Board(Root()); }
};

TEST_F(BoardStateTest, RecordsAreSharedByEveryMappingOfTheRoot) {
  EXPECT_EQ(ReadState<Counter>(board(), "counter").value, 7u);  // defaults
  {
    LockedState<Counter> counter(board(), "counter");
    ASSERT_TRUE(counter.ok());
    EXPECT_EQ(counter->value, 7u);
    counter->value = 11;
  }
  Board other = Other();
  EXPECT_EQ(ReadState<Counter>(other, "counter").value, 11u);
  {
    LockedState<Counter> counter(other, "counter");
    counter->value = 12;
  }
  EXPECT_EQ(ReadState<Counter>(board(), "counter").value, 12u);
  // Another name, or the same name with another layout, is another record.
  EXPECT_EQ(ReadState<Counter>(board(), "counter2").value, 7u);
  EXPECT_EQ(ReadState<Pattern>(board(), "counter").words[0], 0u);
}

TEST_F(BoardStateTest, ReadersSeeOnlyWholeChanges) {
  Board writer = Other();
  constexpr uint32_t kChanges = 5000;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  {
    LockedState<Pattern> first(writer, "pattern");
    *first = PatternOf(0);
  }
  auto read = [&] {
    while (!done.load(std::memory_order_acquire)) {
      if (!Whole(ReadState<Pattern>(board(), "pattern"))) torn.fetch_add(1, std::memory_order_relaxed);
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::thread reader(read);
  for (uint32_t k = 1; k <= kChanges; ++k) {
    LockedState<Pattern> pattern(writer, "pattern");
    *pattern = PatternOf(k);
  }
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  EXPECT_EQ(ReadState<Pattern>(board(), "pattern").words[5], PatternOf(kChanges).words[5]);
}

// Processes forked from one that has the root mapped, and a thread of the
// parent, count in one record: no increment is lost.
TEST_F(BoardStateTest, ChangesExcludeEachOtherAcrossProcessesAndThreads) {
  { LockedState<Counter> counter(board(), "shared"); counter->value = 0; }
  constexpr int kChildren = 3;
  constexpr uint32_t kIncrements = 2000;
  auto count = [this] {
    for (uint32_t i = 0; i < kIncrements; ++i) {
      LockedState<Counter> counter(board(), "shared");
      if (!counter.ok()) return false;
      ++counter->value;
    }
    return true;
  };
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(count() ? 0 : 1);
    children.push_back(pid);
  }
  bool thread_ok = false;
  std::thread thread([&] { thread_ok = count(); });
  bool parent_ok = count();
  thread.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(thread_ok && parent_ok);
  EXPECT_EQ(ReadState<Counter>(board(), "shared").value, (kChildren + 2) * kIncrements);
}

TEST_F(BoardStateTest, OlderRootsKeepTheirStateFiles) {
  Counter old;
  old.value = 4242;
  const std::string path = board().StatePath("legacy.state");
  ASSERT_TRUE(WriteWholeFile(path, std::string(reinterpret_cast<const char*>(&old), sizeof old)));
  const std::string odd = board().StatePath("odd.state");
  ASSERT_TRUE(WriteWholeFile(odd, "12345"));  // not the record's size

  EXPECT_EQ(ReadState<Counter>(board(), "legacy.state").value, 7u);  // read alone makes nothing
  {
    LockedState<Counter> legacy(board(), "legacy.state");
    EXPECT_EQ(legacy->value, 4242u);
  }
  EXPECT_FALSE(Exists(path));  // taken over
  EXPECT_EQ(ReadState<Counter>(Other(), "legacy.state").value, 4242u);
  {
    LockedState<Counter> wrong(board(), "odd.state");
    EXPECT_EQ(wrong->value, 7u);
  }
  EXPECT_TRUE(Exists(odd));
}

TEST_F(BoardStateTest, FullMapRefusesNewRecordsOnly) {
  BoardMap* map = board().State(true);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Make(std::string(BoardMap::kMaxNameLength + 1, 'n'), 4), -1);
  EXPECT_EQ(map->Make("empty", 0), -1);
  EXPECT_EQ(map->Make("huge", BoardMap::kMaxRecordSize + 1), -1);
  int made = 0;
  while (map->Make("record" + std::to_string(made), 4) >= 0) ++made;
  EXPECT_GT(made, 0);
  EXPECT_LE(made, static_cast<int>(BoardMap::kMaxRecords));
  LockedState<Counter> refused(board(), "one-too-many");
  EXPECT_FALSE(refused.ok());
  LockedState<Counter> existing(board(), "record0");
  EXPECT_TRUE(existing.ok());
}

}  // namespace
}  // namespace sim
