/*
 * Records scripted input through record_sound on a scripted PC and checks the returned count, the
 * bytes left in memory and the logged port traffic. The fixture starts a machine, fills a span
 * with a known byte and then starts the port log; a test then records and compares the span with a
 * header, samples and untouched bytes. This state is global, so a test that makes several
 * recordings calls start again between them. Offsets count from paragraph span_segment, the S of
 * the comments below; E is the paragraph where a span ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/scripted/scripted_host.h"
#include "platform/host/scripted/scripted_input.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/port_log.h"
#include "slow_machine.h"
#include "sound/recorder.h"
#include "sound/sound_header.h"

namespace {

constexpr uint16_t span_segment = 0x2000;
// Must differ from 0x80, the stored form of silence, or an unwritten byte would pass for a sample.
constexpr uint8_t untouched = 0x11;
// 262144 bytes, 6144 more than the longest span recorded here, so a write past that span's end
// shows up too.
constexpr uint32_t filled_span_bytes = 0x40000;
constexpr uint64_t clock_ticks = ticks_per_timer_clock;

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override { start(machine_default_config()); }

  // Static and separate from SetUp so that a test can begin afresh in mid-body, with another
  // machine configuration if it needs one.
  static void start(const MachineConfig& config) {
    script_start(config);
    for (uint32_t i = 0; i < filled_span_bytes; ++i) memory_write8(span_linear(i), untouched);
    // Started last, so the log holds the recording's accesses and none from the set-up.
    port_log_start();
  }
  static uint32_t span_linear(uint32_t i) { return span_segment * 16u + i; }
  static FarPointer at(uint32_t i) { return far_at(span_segment, i); }
  static uint8_t byte(uint32_t i) { return memory_read8(span_linear(i)); }
  static std::vector<uint8_t> bytes(uint32_t first, uint32_t count) {
    std::vector<uint8_t> out;
    for (uint32_t i = first; i < first + count; ++i) out.push_back(byte(i));
    return out;
  }
  static std::vector<uint8_t> header_for(uint8_t rate) {
    SoundHeader header = make_sound_header(rate);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&header);
    // Copies the 16 header bytes out, because b points into a local that ends with this call.
    return std::vector<uint8_t>(b, b + 16);
  }
  // The first index in [from, to) whose byte is not `value`, or `to`.
  static uint32_t run_end(uint32_t from, uint32_t to, uint8_t value) {
    while (from < to && byte(from) == value) ++from;
    // Equal to `to` when the whole range matches, so comparing the result with `to` checks a range
    // and a failure shows the first wrong index.
    return from;
  }
  // The pointers refer to entries of the log itself, so use them before the machine runs again or
  // the log is restarted.
  static std::vector<const PortAccess*> accesses_of(uint16_t port) {
    std::vector<const PortAccess*> out;
    for (const PortAccess& a : port_log()) {
      if (a.port == port) out.push_back(&a);
    }
    return out;
  }
};

TEST_F(Recorder, AFullSpanHoldsTheHeaderAnd255968SamplesAndKeepsItsLastParagraph) {
  script_input_constant(0x40);
  // The count includes the header and leaves out the last paragraph: 256000 - 16 = 255984, of
  // which 255984 - 16 = 255968 are samples.
  EXPECT_EQ(record_sound(at(0), 256000, 255, 0), 255984u);
  EXPECT_EQ(bytes(0, 16), header_for(255));
  EXPECT_EQ(run_end(16, 255984, 0x80), 255984u);
  EXPECT_EQ(run_end(255984, filled_span_bytes, untouched), filled_span_bytes);
}

TEST_F(Recorder, AKeyAlreadyWaitingStopsAfterTheFirstParagraphAndStaysWaiting) {
  keyboard_buffer_push(0x39, ' ');
  script_input_constant(0x80);
  // 16 bytes of header and one paragraph of 16 samples: the key ends the recording after a
  // paragraph, not before the first.
  EXPECT_EQ(record_sound(at(0), 256000, 132, 0), 32u);
  EXPECT_EQ(bytes(0, 16), header_for(132));
  EXPECT_EQ(run_end(16, 32, 0x80), 32u);
  EXPECT_EQ(run_end(32, filled_span_bytes, untouched), filled_span_bytes);
  uint16_t key_word = 0;
  // The recorder may only look at the buffer; the pop must still find the pushed key, scan code in
  // the high byte and character in the low one.
  ASSERT_TRUE(keyboard_buffer_pop(key_word));
  EXPECT_EQ(key_word, 0x3900 | ' ');
}

TEST_F(Recorder, RateCode0RecordsAt132AndSaysSoInTheHeader) {
  start(one_clock_per_access());
  script_input_constant(0x80);
  // The span is 112 bytes or 7 paragraphs, so 6 are filled: the header and 5 of samples, which
  // gives the 80 samples counted below.
  EXPECT_EQ(record_sound(at(0), 48 + 16 * 4, 0, 0), 16u * 6);
  EXPECT_EQ(bytes(0, 16), header_for(132));
  // Every reload after the first (the calibration's 256 and the recording's 80 samples) comes
  // 125 clocks and one read after the one before.
  std::vector<uint64_t> reloads;
  for (const PortAccess* a : accesses_of(0x42)) {
    // The value 0xFF picks out the reloads: starting the clock writes 0x00 to this port, and
    // stopping it writes 0xD0 and 0x04.
    if (a->write && a->value == 0xFF) reloads.push_back(a->at_ticks);
  }
  ASSERT_EQ(reloads.size(), 256u + 80u);
  // For code 132 the count runs from 255 to 131, which is 124 clocks; loading takes one more and
  // the final read another, 126 in all.
  for (size_t i = 1; i < reloads.size(); ++i) ASSERT_EQ(reloads[i] - reloads[i - 1], 126 * clock_ticks) << i;
}

// Each case breaks one limit. 47 is one byte under the shortest accepted span, 0xF0000 + 0x10000
// ends exactly at 1 MiB, and 0x20000 + 0xFFFFFF00 wraps to 0x1FF00 in 32 bits, so a plain 32-bit
// sum would look valid.
TEST_F(Recorder, RefusedCallsWriteNothingAndTouchNoPort) {
  script_input_constant(0x80);
  struct Case {
    const char* what;
    FarPointer start;
    uint32_t length;
    uint16_t rate;
  } cases[] = {
      {"rate code 256", at(0), 256000, 256},
      {"span shorter than 48 bytes", at(0), 47, 132},
      {"start in paragraph 0", {0, 5}, 256000, 132},
      {"span reaching 1 MiB", {0xF000, 0}, 0x10000, 132},
      {"length far past 1 MiB", at(0), 0xFFFFFF00, 132},
      {"start beyond 1 MiB", {0xFFFF, 0x20}, 48, 132},
  };
  auto before = std::make_unique<uint8_t[]>(memory_size_bytes);
  // The whole memory is compared, not just the span, since several cases start elsewhere and a
  // stray write could land anywhere.
  std::memcpy(before.get(), machine.memory, memory_size_bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    port_log_start();
    EXPECT_EQ(record_sound(c.start, c.length, c.rate, 0), 0u);
    EXPECT_TRUE(port_log().empty());
    EXPECT_EQ(std::memcmp(before.get(), machine.memory, memory_size_bytes), 0);
  }
}

TEST_F(Recorder, AShortSpanIsFilledUpToTwoParagraphsBeforeItsEnd) {
  script_input_constant(0x80);
  EXPECT_EQ(record_sound(at(0), 48, 200, 0), 32u);  // E = S + 3: paragraph S + 1 only
  EXPECT_EQ(run_end(32, filled_span_bytes, untouched), filled_span_bytes);
  // Refills the span, as the first recording overwrote bytes 0..31 and the bytes before offset 5
  // are checked below. The count of 64 is measured from the start of paragraph S, not from offset
  // 5, so it equals the offset just past the last sample.
  start(machine_default_config());
  // From offset 5, 75 bytes end at 80: E = S + 5. The header takes 5..20, the samples 21..63
  // (paragraph S + 1 from offset 5 to its end, S + 2, S + 3); E - 1 = S + 4 is never written.
  EXPECT_EQ(record_sound(at(5), 75, 200, 0), 64u);
  EXPECT_EQ(run_end(0, 5, untouched), 5u);
  EXPECT_EQ(bytes(5, 16), header_for(200));
  EXPECT_EQ(run_end(21, 64, 0x80), 64u);
  EXPECT_EQ(run_end(64, filled_span_bytes, untouched), filled_span_bytes);
}

// Small selectors give one port for both uses, while a port number given directly puts the control
// port 2 below it. Where the two are the same, only the direction of an access tells control from
// input.
TEST_F(Recorder, TheSelectorNamesTheInputAndControlPorts) {
  struct Case {
    uint16_t selector, input_port, control_port;
  } cases[] = {
      {0, 0x22F, 0x22F},
      {3, 0x2CF, 0x2CF},
      {0x22F, 0x22F, 0x22D},
      {0x300, 0x300, 0x2FE},  // nothing there: reads 0xFF, centred all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    start(machine_default_config());
    script_input_constant(0x30);
    EXPECT_EQ(record_sound(at(0), 64, 200, c.selector), 48u);
    // The single 0 to the control port comes after clock_start and before the first input read.
    std::vector<const PortAccess*> control_writes;
    uint64_t reads = 0;
    for (const PortAccess& a : port_log()) {
      if (a.write && a.port == c.control_port) control_writes.push_back(&a);
      if (!a.write && a.port == c.input_port) {
        if (reads == 0) {
          ASSERT_EQ(control_writes.size(), 1u);
          EXPECT_LT(control_writes[0]->at_ticks, a.at_ticks);
        }
        // One log entry can stand for a run of identical accesses, so entries alone would
        // undercount the reads.
        reads += a.repeats;
      }
      if (a.port != c.control_port && a.port != c.input_port) {
        EXPECT_TRUE(a.port == 0x21 || a.port == 0x42 || a.port == 0x43 || a.port == 0x61) << a.port;
      }
    }
    ASSERT_EQ(control_writes.size(), 1u);
    EXPECT_EQ(control_writes[0]->value, 0);
    EXPECT_EQ(reads, 256u + 32u);  // calibration, then paragraphs S + 1 and S + 2
    EXPECT_EQ(run_end(16, 48, 0x80), 48u);
  }
}

TEST_F(Recorder, AConstantInputOfAnyLevelRecordsAsSilence) {
  // -1 stands for no input device at all; it must record just as the constant 0xFF does.
  for (int level : {0x00, 0x01, 0x37, 0x80, 0xC4, 0xFF, -1}) {
    SCOPED_TRACE("input level " + std::to_string(level));
    start(machine_default_config());
    if (level < 0) {
      script_input_disconnected();  // the port reads 0xFF
    } else {
      script_input_constant(uint8_t(level));
    }
    EXPECT_EQ(record_sound(at(0), 16 * 20, 132, 0), 16u * 19);
    EXPECT_EQ(run_end(16, 16 * 19, 0x80), 16u * 19);
  }
}

// The correction adds 0x80 less the average to each sample. With average 0x90 that is -0x10: 0xF0
// becomes 0xE0 and 0x05 would fall below zero, so it is stored as 0. With average 0 it is +0x80:
// 0x90 would reach 0x110 and is stored as 0xFF.
TEST_F(Recorder, TheCorrectionIsLimitedTo0To255) {
  // The file's samples come one per recorder period; its first 300 (all of the calibration)
  // set the average, then runs of 32 of the two levels follow, the high one first.
  struct Case {
    uint8_t average, low, high, low_stored, high_stored;
  } cases[] = {
      {0x90, 0x05, 0xF0, 0x00, 0xE0},
      {0x00, 0x00, 0x90, 0x80, 0xFF},
  };
  char path[] = "/tmp/sampler8-input-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const Case& c : cases) {
    SCOPED_TRACE("average " + std::to_string(c.average));
    std::vector<uint8_t> input(300, c.average);
    // The high run comes first because in the second case the low level is stored as 0x80, which
    // could not be told from the samples before the runs.
    for (int run = 0; run < 8; ++run) input.insert(input.end(), 32, run % 2 ? c.low : c.high);
    // The temporary stream closes at the end of this statement, so the data is in the file before
    // the script opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), long(input.size()));
    // With this configuration the recorder's period at code 132 is exactly 126 clocks, the spacing
    // given to the file's samples, so the runs keep their length of 32.
    start(one_clock_per_access());
    ASSERT_TRUE(script_input_file(path, 0, 126 * clock_ticks));
    ASSERT_EQ(record_sound(at(0), 16 * 22, 132, 0), 16u * 21);
    // The calibration level comes out as 0x80 until the runs begin; then whole runs follow.
    uint32_t first_run = run_end(16, 16 * 21, 0x80);
    // Makes sure that four whole runs, 128 bytes, lie inside the recording before they are
    // compared.
    ASSERT_LT(first_run, 16u * 21 - 128);
    for (uint32_t i = first_run; i < first_run + 128; ++i) {
      // Even runs are high and odd ones low: 40 bytes in, 40 / 32 = 1, so the low level is due.
      EXPECT_EQ(byte(i), (i - first_run) / 32 % 2 ? c.low_stored : c.high_stored) << i;
    }
  }
  std::remove(path);
}

TEST_F(Recorder, ARecordedToneComesBackAtItsFrequencyAtTheRateCodesPeriod) {
  struct Case {
    uint16_t rate;
    uint32_t tone_hz;
  } cases[] = {{132, 1000}, {200, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rate code " + std::to_string(c.rate));
    start(machine_default_config());
    script_input_tone(c.tone_hz, 0x70, 90);
    uint32_t count = record_sound(at(0), 16 * 1000, c.rate, 0);
    ASSERT_EQ(count, 16u * 999);
    // Upward crossings of the centre line, counted in the samples' own time.
    double sample_hz = double(oscillator_hz) / double(ticks_per_timer_clock) / double(257 - c.rate);
    int crossings = 0;
    uint32_t first = 0, last = 0;
    // Starts at 17 so that the earlier byte of the first pair is the first sample, at 16, and not
    // part of the header.
    for (uint32_t i = 17; i < count; ++i) {
      if (byte(i - 1) < 0x80 && byte(i) >= 0x80) {
        if (crossings++ == 0) first = i;
        last = i;
      }
    }
    ASSERT_GT(crossings, 100);
    // n crossings enclose n - 1 whole periods, and last - first is their length in samples. The
    // check above keeps that length from being zero.
    double measured_hz = double(crossings - 1) * sample_hz / double(last - first);
    EXPECT_NEAR(measured_hz, double(c.tone_hz), 0.002 * c.tone_hz);
  }
}

}  // namespace
