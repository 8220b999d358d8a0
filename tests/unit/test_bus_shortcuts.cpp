#include <gtest/gtest.h>

#include <vector>

#include "platform/host/scripted/scripted_host.h"
#include "platform/host/scripted/scripted_input.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/port_log.h"
#include "platform/pc/printer_dac.h"
#include "slow_machine.h"
#include "sound/player.h"
#include "sound/recorder.h"

// Found by the vectors' comparisons, which look beside the types.
static bool operator==(const PortAccess& a, const PortAccess& b) {
  return a.at_ticks == b.at_ticks && a.port == b.port && a.write == b.write && a.value == b.value &&
         a.repeats == b.repeats;
}
static bool operator==(const DacWrite& a, const DacWrite& b) { return a.at_ticks == b.at_ticks && a.value == b.value; }

// The port bus answers the timer's polls from what the last read worked out and passes over the
// polls of a wait once it has seen them go on. These tests run the
// same work with that shortcut on and off and compare everything a program or a test can see:
// every port access with its time and value, every converter write with its time, the bytes
// recorded and where the clock ends.
namespace {

constexpr uint16_t span_segment = 0x2000;
constexpr uint32_t span_bytes = 4000;

struct Observed {
  std::vector<PortAccess> accesses;
  std::vector<DacWrite> writes;
  std::vector<uint8_t> span;
  uint64_t end_ticks;
  uint32_t result;
};

enum class Work { play, record };

struct Case {
  const char* name;
  MachineConfig config;
  Work work;
  uint16_t rate;
  uint16_t then_play_rate = 0;  // 0: nothing more; else a second play over the span at this rate
};

Observed run(const Case& c, bool shortcuts) {
  script_start(c.config);
  port_bus_use_shortcuts(shortcuts);
  script_input_tone(700, 0x80, 100);
  for (uint32_t i = 0; i < span_bytes; ++i) memory_write8(span_segment * 16u + i, uint8_t(i * 29 + 3));
  port_log_start();
  FarPointer start{span_segment, 0};
  Observed seen{};
  seen.result =
      c.work == Work::play ? play_sound(start, span_bytes, c.rate, 4, 0) : record_sound(start, span_bytes, c.rate, 0);
  if (c.then_play_rate != 0) seen.result += play_sound(start, span_bytes, c.then_play_rate, 4, 0);
  seen.accesses = port_log();
  seen.writes = dac_writes();
  for (uint32_t i = 0; i < span_bytes; ++i) seen.span.push_back(memory_read8(span_segment * 16u + i));
  seen.end_ticks = machine.now_ticks;
  return seen;
}

MachineConfig with_read_ticks(uint32_t ticks) {
  MachineConfig config = machine_default_config();
  config.costs.port_read_ticks = ticks;
  return config;
}

TEST(BusShortcuts, PlayingAndRecordingSeeTheSameWithAndWithout) {
  const Case cases[] = {
      {"play 132", machine_default_config(), Work::play, 132},
      {"play 1", machine_default_config(), Work::play, 1},
      {"play 255", machine_default_config(), Work::play, 255},
      {"play 200, one clock per access", one_clock_per_access(), Work::play, 200},
      {"play 60, reads of 5 ticks", with_read_ticks(5), Work::play, 60},  // drifts across clock edges
      {"play 1, reads of 17 ticks", with_read_ticks(17), Work::play, 1},  // misses its window
      {"record 132", machine_default_config(), Work::record, 132},
      {"record 255", machine_default_config(), Work::record, 255},
      {"record 90, reads of 7 ticks", with_read_ticks(7), Work::record, 90},
      // The second wait ends at a higher mark than the counts the first one went on from.
      {"play 132, then 200", machine_default_config(), Work::play, 132, 200},
      {"record 60, then play 250", machine_default_config(), Work::record, 60, 250},
  };
  for (const Case& c : cases) {
    Observed fast = run(c, true), plain = run(c, false);
    EXPECT_FALSE(plain.accesses.empty()) << c.name;
    EXPECT_EQ(fast.result, plain.result) << c.name;
    EXPECT_TRUE(fast.accesses == plain.accesses) << c.name;
    EXPECT_TRUE(fast.writes == plain.writes) << c.name;
    EXPECT_EQ(fast.span, plain.span) << c.name;
    EXPECT_EQ(fast.end_ticks, plain.end_ticks) << c.name;
  }
}

// Reads between every kind of change the channel knows, at times a test sets (also backwards),
// in every access mode: the bytes read are the same with the shortcut and without.
std::vector<uint8_t> timer_reads(bool shortcuts) {
  MachineConfig config = machine_default_config();
  config.costs = {};
  script_start(config);
  port_bus_use_shortcuts(shortcuts);
  const uint8_t controls[] = {0x98, 0xB6, 0xA8, 0x90, 0xB0, 0x96};  // low/mode 4, low-high/mode 3, high, ...
  std::vector<uint8_t> reads;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int step = 0; step < 20000; ++step) {
    uint32_t pick = next(100);
    machine.now_ticks = pick < 3 ? machine.now_ticks - next(40) : machine.now_ticks + next(30);
    if (pick < 4) {
      port_write(0x43, controls[next(6)]);
    } else if (pick < 8) {
      port_write(0x61, uint8_t(next(2)));
    } else if (pick < 14) {
      port_write(0x42, uint8_t(next(256)));
    } else {
      reads.push_back(port_read(0x42));
    }
  }
  return reads;
}

TEST(BusShortcuts, TimerReadsAreTheSameWithAndWithout) { EXPECT_EQ(timer_reads(true), timer_reads(false)); }

}  // namespace
