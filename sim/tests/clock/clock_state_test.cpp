// The clock file under concurrent use: readers that do not take the lock see
// the parameters of one change as a whole, never half of one and half of the
// next.
#include <atomic>
#include <cstdint>
#include <thread>

#include "sim/clock/clock_state.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

// Parameters that tell their change number k in every field, with both 32-bit
// halves of every value changing from one k to the next.
ClockParams Change(int64_t k) {
  ClockParams params;
  params.ref_dev_ns = k * 0x100000001;
  params.ref_true_ns = -k * 0x100000003;
  params.set_freq = k;
  params.slew_ns = k * 0x200000005;
  return params;
}

bool Whole(const ClockParams& params) {
  const ClockParams expected = Change(params.set_freq);
  return params.ref_dev_ns == expected.ref_dev_ns && params.ref_true_ns == expected.ref_true_ns &&
         params.slew_ns == expected.slew_ns;
}

class ClockStateTest : public SimRootTest {};

// Two mappings of one file, as two processes of the device have them: one
// writes, two threads read through the other.
TEST_F(ClockStateTest, ReadersSeeOnlyWholeChanges) {
  const std::string path = Root() + "/clock-under-load";
  ClockState writer(path);
  ClockState readers(path);
  ASSERT_TRUE(writer.Shared());
  ASSERT_TRUE(readers.Shared());
  writer.Update([](ClockParams& params) { params = Change(0); });

  constexpr int64_t kChanges = 20000;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  auto read = [&] {
    while (!done.load(std::memory_order_acquire)) {
      if (!Whole(readers.Load())) torn.fetch_add(1, std::memory_order_relaxed);
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::thread first(read);
  std::thread second(read);
  for (int64_t k = 1; k <= kChanges; ++k) {
    writer.Update([k](ClockParams& params) { params = Change(k); });
  }
  done.store(true, std::memory_order_release);
  first.join();
  second.join();

  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  const ClockParams last = readers.Load();
  EXPECT_TRUE(Whole(last));
  EXPECT_EQ(last.set_freq, kChanges);
}

}  // namespace
}  // namespace sim
