#include <gtest/gtest.h>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/port_bus.h"

// The timer's input clock ticks every 12 oscillator ticks: edge k falls on tick 12k, and an
// access on that very tick comes after the edge. Accesses cost nothing here, so only the test
// moves the clock.
namespace {

class TimerChannel2 : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig config = machine_default_config();
    config.costs = {};
    script_start(config);
  }
  static void at(uint64_t ticks) { machine.now_ticks = ticks; }
  static uint8_t read_count_at(uint64_t ticks) {
    at(ticks);
    return port_read(0x42);
  }
  // Low byte, then high byte, as two reads in low-then-high access.
  static uint16_t read_count16_at(uint64_t ticks) {
    at(ticks);
    uint8_t low = port_read(0x42);
    uint8_t high = port_read(0x42);
    return uint16_t(high << 8 | low);
  }
  static void gate(uint64_t ticks, bool on) {
    at(ticks);
    port_write(0x61, on ? 0x01 : 0x00);
  }
  static void write_at(uint64_t ticks, uint16_t port, uint8_t value) {
    at(ticks);
    port_write(port, value);
  }
};

TEST_F(TimerChannel2, Mode4LoadsOnTheNextClockCountsDownAndWrapsTo0xFFFF) {
  write_at(0, 0x43, 0x98);  // channel 2, low byte only, mode 4
  gate(0, true);
  write_at(5, 0x42, 0xFF);  // in clock 0: loaded at edge 1 (tick 12)
  struct Case {
    uint64_t ticks;
    uint8_t low_byte;
  } cases[] = {
      {11, 0x00},                   // before the load: the count of the unprogrammed channel
      {12, 0xFF},                   // edge 1 loads 255 and does not count
      {23, 0xFF},                   //
      {24, 0xFE},                   // edge 2: 254
      {12 + 12 * 124, 0xFF - 124},  // edge 125: 131, the first value below rate code 132
      {12 + 12 * 255, 0x00},        // edge 256: 0
      {12 + 12 * 256, 0xFF},        // edge 257: 0xFFFF, low byte 0xFF
      {12 + 12 * 257, 0xFE},        // edge 258: 0xFFFE
      {12 + 12 * 511, 0x00},        // edge 512: 0xFF00, the low byte is below every rate again
  };
  for (const Case& c : cases) EXPECT_EQ(read_count_at(c.ticks), c.low_byte) << "tick " << c.ticks;
}

TEST_F(TimerChannel2, ACountWrittenOnAnEdgeLoadsAtTheEdgeAfter) {
  write_at(0, 0x43, 0x98);
  gate(0, true);
  write_at(24, 0x42, 0x10);  // edge 2 came first: loaded at edge 3 (tick 36)
  EXPECT_EQ(read_count_at(35), 0x00);
  EXPECT_EQ(read_count_at(36), 0x10);
  EXPECT_EQ(read_count_at(48), 0x0F);
  // A new count while counting: the old one goes on until the next edge.
  write_at(50, 0x42, 0x80);  // clock 4: count 0x0F; edge 5 (tick 60) loads 0x80
  EXPECT_EQ(read_count_at(59), 0x0F);
  EXPECT_EQ(read_count_at(60), 0x80);
  EXPECT_EQ(read_count_at(72), 0x7F);
}

TEST_F(TimerChannel2, GateOffHoldsTheCountAndGateOnResumesIt) {
  write_at(0, 0x43, 0x98);
  gate(0, true);
  write_at(0, 0x42, 0xFF);  // loaded at edge 1
  gate(60, false);          // edge 5 has counted: 255 - 4 = 251
  EXPECT_EQ(read_count_at(60), 251);
  EXPECT_EQ(read_count_at(6000), 251);
  gate(6000, true);  // clock 500: edge 501 (tick 6012) counts again
  EXPECT_EQ(read_count_at(6011), 251);
  EXPECT_EQ(read_count_at(6012), 250);
  // A count written with the gate off is loaded but does not count.
  gate(7200, false);
  write_at(7200, 0x42, 0x40);
  EXPECT_EQ(read_count_at(7212), 0x40);
  EXPECT_EQ(read_count_at(9000), 0x40);
}

TEST_F(TimerChannel2, ControlWord0xB6TakesLowThenHighAndCountsASquareWave) {
  gate(0, true);
  write_at(0, 0x43, 0xB6);  // channel 2, low then high, mode 3
  write_at(0, 0x42, 0xD0);
  EXPECT_EQ(read_count_at(12), 0x00);  // half a count is no count: nothing loaded
  at(12);
  EXPECT_EQ(port_read(0x42), 0x00);  // and the read flip-flop moved on to the high byte
  write_at(13, 0x42, 0x04);          // 0x04D0 = 1232, loaded at edge 2 (tick 24)
  struct Case {
    uint64_t ticks;
    uint16_t count;
  } cases[] = {
      {24, 1232},              // loaded
      {36, 1230},              // mode 3 counts by two
      {24 + 12 * 615, 2},      // the last value of the half period
      {24 + 12 * 616, 1232},   // reloaded: half of 1,232 clocks per half period
      {24 + 12 * 617, 1230},   //
      {24 + 12 * 1232, 1232},  // one full period of 1,232 clocks
  };
  for (const Case& c : cases) EXPECT_EQ(read_count16_at(c.ticks), c.count) << "tick " << c.ticks;
}

TEST_F(TimerChannel2, ASquareWaveRestartsFromItsFullCountWhenTheGateRises) {
  write_at(0, 0x43, 0xB6);
  write_at(0, 0x42, 0x64);
  write_at(0, 0x42, 0x00);  // 100, loaded at edge 1 with the gate off: it waits
  EXPECT_EQ(read_count16_at(120), 100);
  gate(120, true);                      // clock 10: reloaded at edge 11 (tick 132)
  EXPECT_EQ(read_count16_at(144), 98);  // edge 12: one clock counted
}

TEST_F(TimerChannel2, OtherChannelsAndTheLatchCommandLeaveChannel2Alone) {
  write_at(0, 0x43, 0x98);
  gate(0, true);
  write_at(0, 0x42, 0x80);                  // loaded at edge 1
  write_at(100, 0x43, 0x36);                // channel 0, mode 3
  write_at(100, 0x43, 0x74);                // channel 1, mode 2
  write_at(100, 0x43, 0x80);                // channel 2 latch: not modelled, ignored
  EXPECT_EQ(read_count_at(120), 0x80 - 9);  // edge 10: still mode 4, low byte only
}

}  // namespace
