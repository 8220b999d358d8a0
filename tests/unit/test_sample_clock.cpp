#include <gtest/gtest.h>

#include <vector>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/port_log.h"
#include "slow_machine.h"
#include "sound/sample_clock.h"

// Every access costs one timer clock (12 ticks), so each lands on a clock edge and the times
// below are whole clocks from tick 0.
namespace {

struct Access {
  uint64_t at_ticks;
  uint16_t port;
  bool write;
  uint8_t value;
  uint32_t repeats;
  bool operator==(const Access&) const = default;
};

std::vector<Access> logged() {
  std::vector<Access> out;
  for (const PortAccess& a : port_log()) out.push_back({a.at_ticks, a.port, a.write, a.value, a.repeats});
  return out;
}

void PrintTo(const Access& a, std::ostream* os) {
  *os << "{" << a.at_ticks << ", 0x" << std::hex << a.port << (a.write ? " W " : " R ") << "0x" << int(a.value)
      << std::dec << " x" << a.repeats << "}";
}

class SampleClock : public ::testing::Test {
 protected:
  void SetUp() override { script_start(one_clock_per_access()); }
};

constexpr bool R = false, W = true;

TEST_F(SampleClock, StartMasksIrq0AndStartsChannel2FromAFullCount) {
  port_write(0x61, 0x02);  // speaker bit on, gate off
  machine.now_ticks = 0;
  port_log_start();
  EXPECT_EQ(clock_start(), 0x02);
  std::vector<Access> expected = {
      {0, 0x61, R, 0x02, 1},   // the saved control byte
      {12, 0x21, R, 0xB8, 1},  //
      {24, 0x21, W, 0xB9, 1},  // IRQ 0 masked, the others as they were
      {36, 0x43, W, 0x98, 1},  // channel 2, low byte only, mode 4
      {48, 0x61, R, 0x02, 1},  //
      {60, 0x61, W, 0x03, 1},  // gate on, speaker bit kept
      {72, 0x42, W, 0x00, 1},  // loaded at edge 7 (tick 84)
  };
  EXPECT_EQ(logged(), expected);
}

TEST_F(SampleClock, WaitEndsAtTheFirstReadBelowTheRateAndReloadsAtOnce) {
  clock_start();  // ends at tick 84 with a count of 0 loaded at edge 7
  port_log_start();
  clock_wait(132);  // the loaded 0 is below any rate: one read
  clock_wait(132);
  std::vector<Access> expected = {
      {84, 0x42, R, 0x00, 1},
      {96, 0x42, W, 0xFF, 1},    // loaded at edge 9 (tick 108): 255
      {108, 0x42, R, 131, 125},  // edges 9..133: 255 down to 131, the first below 132
      {1608, 0x42, W, 0xFF, 1},  // 1512 ticks after the last reload: 125 clocks and one read
  };
  EXPECT_EQ(logged(), expected);
}

TEST_F(SampleClock, StopUnmasksIrq0RestoresPort0x61AndLeavesASquareWaveOf1232) {
  port_write(0x21, 0xB9);  // IRQ 0 masked before the clock starts
  port_write(0x61, 0x03);  // gate and speaker on
  uint8_t saved = clock_start();
  clock_wait(200);
  port_write(0x61, 0x00);  // whatever the run left there
  machine.now_ticks = 12000;
  port_log_start();
  clock_stop(saved);
  std::vector<Access> expected = {
      {12000, 0x61, W, 0x03, 1}, {12012, 0x21, R, 0xB9, 1}, {12024, 0x21, W, 0xB8, 1},
      {12036, 0x43, W, 0xB6, 1}, {12048, 0x42, W, 0xD0, 1}, {12060, 0x42, W, 0x04, 1},
  };
  EXPECT_EQ(logged(), expected);
  EXPECT_EQ(port_read(0x21), 0xB8);
  EXPECT_EQ(port_read(0x61), 0x03);
  // 1232 loaded at edge 1006 (tick 12072), counting by two with the gate on.
  machine.now_ticks = 12072 + 12 * 10;
  uint8_t low = port_read(0x42);
  uint8_t high = port_read(0x42);
  EXPECT_EQ(high << 8 | low, 1232 - 2 * 10);
}

TEST_F(SampleClock, KeyTestSeesAWaitingKeyAndLeavesItThere) {
  EXPECT_FALSE(key_in_buffer());
  keyboard_buffer_push(0x1E, 'a');
  uint64_t before = machine.now_ticks;
  port_log_start();
  EXPECT_TRUE(key_in_buffer());
  EXPECT_EQ(machine.now_ticks - before, 24u);  // two BIOS-data word reads
  EXPECT_TRUE(port_log().empty());
  EXPECT_TRUE(key_in_buffer());
  uint16_t key_word = 0;
  ASSERT_TRUE(keyboard_buffer_pop(key_word));
  EXPECT_EQ(key_word, 0x1E00 | 'a');
  EXPECT_FALSE(key_in_buffer());
}

}  // namespace
