#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/port_log.h"
#include "platform/pc/printer_dac.h"
#include "slow_machine.h"
#include "sound/player.h"
#include "sound/sound_header.h"

namespace {

constexpr uint16_t span_segment = 0x1000;
constexpr uint64_t clock_ticks = ticks_per_timer_clock;

class Player : public ::testing::Test {
 protected:
  void SetUp() override { start(machine_default_config()); }

  // Memory from span_segment:0 on holds the byte pattern i * 7 + 1.
  static void start(const MachineConfig& config) {
    script_start(config);
    for (uint32_t i = 0; i < 0x30000; ++i) memory_write8(span_linear(i), pattern(i));
    port_log_start();
  }
  static uint8_t pattern(uint32_t i) { return uint8_t(i * 7 + 1); }
  static uint32_t span_linear(uint32_t i) { return span_segment * 16u + i; }
  static FarPointer at(uint32_t i) { return far_at(span_segment, i); }
  static void put_header(uint32_t i, uint8_t format, uint8_t rate) {
    SoundHeader header = make_sound_header(rate);
    header.format = format;
    for (uint32_t k = 0; k < 16; ++k) memory_write8(span_linear(i + k), reinterpret_cast<uint8_t*>(&header)[k]);
  }

  static std::vector<uint8_t> played() {
    std::vector<uint8_t> values;
    for (const DacWrite& w : dac_writes()) values.push_back(w.value);
    return values;
  }
  static std::vector<uint8_t> pattern_from(uint32_t first, uint32_t count) {
    std::vector<uint8_t> values;
    for (uint32_t i = first; i < first + count; ++i) values.push_back(pattern(i));
    return values;
  }
  static std::vector<uint64_t> periods_ticks() {
    std::vector<uint64_t> periods;
    const std::vector<DacWrite>& w = dac_writes();
    for (size_t i = 1; i < w.size(); ++i) periods.push_back(w[i].at_ticks - w[i - 1].at_ticks);
    return periods;
  }
  static size_t writes_to(uint16_t port) {
    size_t count = 0;
    for (const PortAccess& a : port_log()) count += a.write && a.port == port;
    return count;
  }
};

TEST_F(Player, EachPeriodIsTheRateCodesClocksPlusOneRead) {
  struct Case {
    uint16_t rate;
    uint64_t period_clocks;
  } cases[] = {
      {132, 125 + 1},
      {200, 57 + 1},
      {1, 256 + 1},
      // Nominally 2 clocks; the loop's turn (reload, sample write, two key-test reads, one
      // poll: 5 clocks) is longer, so the loop sets the period.
      {255, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rate code " + std::to_string(c.rate));
    start(one_clock_per_access());
    EXPECT_EQ(play_sound(at(0), 64, c.rate, 4, 0), 0);
    EXPECT_EQ(played(), pattern_from(0, 64));
    EXPECT_EQ(periods_ticks(), std::vector<uint64_t>(63, c.period_clocks * clock_ticks));
  }
}

TEST_F(Player, DefaultCostsPlayAtTheNominalRate) {
  for (uint16_t rate : {132, 200}) {
    SCOPED_TRACE("rate code " + std::to_string(rate));
    start(machine_default_config());
    play_sound(at(0), 1600, rate, 4, 0);
    std::vector<uint64_t> periods = periods_ticks();
    ASSERT_EQ(periods.size(), 1599u);
    uint64_t nominal_ticks = (257 - rate) * clock_ticks;
    // The reload follows the timer's own clock, so a poll that sees the count late makes one
    // period longer and the next one shorter by as much.
    for (uint64_t p : periods) EXPECT_NEAR(double(p), double(nominal_ticks), double(clock_ticks));
    double mean = double(dac_writes().back().at_ticks - dac_writes().front().at_ticks) / 1599.0;
    EXPECT_NEAR(mean, double(nominal_ticks), 0.005 * double(nominal_ticks));
  }
}

TEST_F(Player, StartUpMarksPlay64000SamplesToTheFirstPrinterPortInAbout6Point7Seconds) {
  uint64_t before = machine.now_ticks;
  EXPECT_EQ(play_sound(at(0), 64000, 132, 4, 0), 0);
  EXPECT_EQ(played(), pattern_from(0, 64000));
  EXPECT_EQ(writes_to(0x378), 64000u);
  // 64000 x 125 / 1,193,182 = 6.705 s
  double seconds = double(machine.now_ticks - before) / double(oscillator_hz);
  EXPECT_NEAR(seconds, 6.705, 0.01);
}

TEST_F(Player, RateCode1MissesItsOneClockWindowNowAndThen) {
  // A poll every 17 ticks can step over the 12 ticks in which the low byte is 0; the count
  // then wraps and shows 0 again 256 clocks later.
  MachineConfig slow = one_clock_per_access();
  slow.costs.port_read_ticks = 17;
  start(slow);
  play_sound(at(0), 320, 1, 4, 0);
  int hits = 0, misses = 0;
  for (uint64_t p : periods_ticks()) {
    uint64_t turns = p / (256 * clock_ticks);  // 1 when the window was caught
    uint64_t late = p % (256 * clock_ticks);   // load phase and poll lateness
    EXPECT_LT(late, 12 + 17u) << p;
    EXPECT_TRUE(turns == 1 || turns == 2) << p;
    (turns == 1 ? hits : misses) += 1;
  }
  EXPECT_GT(hits, 0);
  EXPECT_GT(misses, 0);
}

TEST_F(Player, RefusedCallsPlayNothingAndTouchNoPort) {
  bda_set_word(0x0C, 0);  // no third printer port
  struct Case {
    const char* what;
    FarPointer start;
    uint32_t length;
    uint16_t rate, selector;
  } cases[] = {
      {"right mark before left mark", at(1000), uint32_t(1000 - 2000), 132, 4},
      {"length of 1 MiB", at(0), 0x100000, 132, 4},
      {"rate code above 255", at(0), 64, 256, 4},
      {"start in paragraph 0", {0, 5}, 64, 132, 4},
      {"span reaching 1 MiB", {0xF000, 0}, 0x10000, 132, 4},
      {"start beyond 1 MiB", {0xFFFF, 0x20}, 16, 132, 4},
      {"printer port the BIOS does not list", at(0), 64, 132, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    port_log_start();
    EXPECT_EQ(play_sound(c.start, c.length, c.rate, c.selector, 0), 1);
    EXPECT_TRUE(port_log().empty());
    EXPECT_TRUE(dac_writes().empty());
  }
}

TEST_F(Player, ASpanPlaysWholeParagraphsFromItsStartOffset) {
  struct Case {
    uint32_t start, length, first, count;
  } cases[] = {
      {0, 0, 0, 16},   // length 0: the rest of the start's paragraph
      {5, 0, 5, 11},   // 16 - o
      {15, 0, 15, 1},  //
      {0, 20, 0, 16},  // the end inside a paragraph loses the paragraph's rest
      {4, 40, 4, 28},  // 12 of the first paragraph, then one whole one
      {3, 13, 3, 13},  // ends on a paragraph boundary
      {3, 30, 3, 29},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " length " + std::to_string(c.length));
    start(machine_default_config());
    EXPECT_EQ(play_sound(at(c.start), c.length, 200, 4, 0), 0);
    EXPECT_EQ(played(), pattern_from(c.first, c.count));
  }
}

TEST_F(Player, AHeaderIsSkippedAndGivesItsRateWhenTheCallerGivesNone) {
  struct Case {
    uint8_t header_rate;
    uint16_t rate;
    uint64_t period_clocks;
  } cases[] = {
      {200, 0, 57 + 1},     // the header's rate
      {200, 100, 157 + 1},  // the caller's rate wins
      {0, 0, 125 + 1},      // neither: 132
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("header rate " + std::to_string(c.header_rate) + ", rate " + std::to_string(c.rate));
    start(one_clock_per_access());
    put_header(0, 8, c.header_rate);
    EXPECT_EQ(play_sound(at(0), 48, c.rate, 4, 0), 0);
    EXPECT_EQ(played(), pattern_from(16, 32));
    EXPECT_EQ(periods_ticks(), std::vector<uint64_t>(31, c.period_clocks * clock_ticks));
  }
  // No header and no rate: 132 from the first byte.
  start(one_clock_per_access());
  play_sound(at(0), 32, 0, 4, 0);
  EXPECT_EQ(played(), pattern_from(0, 32));
  EXPECT_EQ(periods_ticks(), std::vector<uint64_t>(31, 126 * clock_ticks));
}

TEST_F(Player, AHeaderIsReadPastAShortSpanToTheEndOfItsFirstParagraph) {
  put_header(8, 8, 200);
  EXPECT_EQ(play_sound(at(8), 4, 0, 4, 0), 0);
  EXPECT_EQ(played(), pattern_from(24, 8));  // paragraph 1 from offset 8
}

TEST_F(Player, AHeaderOfAnotherFormatIsRefusedAfterTheClockStartsAndStops) {
  put_header(0, 9, 200);
  EXPECT_EQ(play_sound(at(0), 64, 0, 4, 0), 1);
  EXPECT_TRUE(dac_writes().empty());
  EXPECT_EQ(writes_to(0x378), 0u);
  EXPECT_EQ(writes_to(0x43), 2u);  // 0x98 at the start, 0xB6 at the stop
  EXPECT_EQ(port_log().back().port, 0x42);
  EXPECT_EQ(port_log().back().value, 0x04);
}

TEST_F(Player, AKeyStopsPlaybackAfterTheSampleBeingWrittenAndStaysWaiting) {
  script_key(ms(20), 0x39, ' ');  // 20 ms in: about the 190th sample
  EXPECT_EQ(play_sound(at(0), 64000, 132, 4, 0), 0);
  const std::vector<DacWrite>& w = dac_writes();
  ASSERT_FALSE(w.empty());
  // The key test follows each write; the key arrives at the first access at or after 20 ms.
  EXPECT_LT(w.back().at_ticks, ms(20) + 125 * clock_ticks);
  EXPECT_GE(w.back().at_ticks + machine.costs.port_write_ticks + 2 * machine.costs.bda_word_read_ticks, ms(20));
  EXPECT_EQ(played(), pattern_from(0, uint32_t(w.size())));
  uint16_t key_word = 0;
  ASSERT_TRUE(keyboard_buffer_pop(key_word));
  EXPECT_EQ(key_word, 0x3900 | ' ');
}

TEST_F(Player, TheSelectorNamesTheOutputPort) {
  bda_set_word(0x0C, 0x3BC);
  struct Case {
    uint16_t selector, port;
  } cases[] = {
      {0, 0x22F}, {1, 0x24F}, {2, 0x28F}, {3, 0x2CF}, {4, 0x378}, {5, 0x278}, {6, 0x3BC}, {7, 7}, {0x3BC, 0x3BC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    port_log_start();
    EXPECT_EQ(play_sound(at(0), 16, 200, c.selector, 0), 0);
    EXPECT_EQ(writes_to(c.port), 16u);
  }
}

TEST_F(Player, PlaybackLeavesTheClockStoppedAndTheMachineAsItWas) {
  port_write(0x21, 0xB9);  // IRQ 0 masked before
  port_write(0x61, 0x02);
  play_sound(at(0), 32, 132, 4, 0);
  EXPECT_EQ(port_read(0x21), 0xB8);
  EXPECT_EQ(port_read(0x61), 0x02);
  EXPECT_EQ(dac_level(), pattern(31));  // the port keeps the last byte: no rest value
}

}  // namespace
