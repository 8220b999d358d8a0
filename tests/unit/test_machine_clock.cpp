#include <gtest/gtest.h>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/machine.h"

// A host that waited for input passes the time it waited: whatever the wait, the program has the
// rest of a whole slice to see the input that woke the host before the host may wait again.
TEST(MachineClock, TimePassedLeavesTheProgramTheRestOfItsSlice) {
  constexpr uint64_t overshoot = 40;  // of the access that ended the slice
  for (uint64_t passed : {uint64_t(1), slice_ticks - 1, slice_ticks, slice_ticks + 7, 1000 * slice_ticks + 12345}) {
    SCOPED_TRACE(passed);
    script_start();
    machine_spend(uint32_t(slice_ticks + overshoot));
    uint64_t before = machine.now_ticks;
    machine_pass_time(passed);
    EXPECT_EQ(machine.next_slice_ticks - machine.now_ticks, slice_ticks - overshoot);
    EXPECT_LE(machine.now_ticks, before + passed);
    EXPECT_GT(machine.now_ticks + slice_ticks, before + passed);
  }
}
