#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/printer_dac.h"
#include "platform/pc/scan_codes.h"
#include "viewer/command_loop.h"

// The play command inside the running program: keys and clicks at virtual times, the sound
// judged by what reached the converter on the first printer port.
namespace {

constexpr uint64_t period_132_ticks = 125 * ticks_per_timer_clock;
constexpr uint8_t scan_f4 = scan_f1 + 3;

class PlayCommand : public ::testing::Test {
 protected:
  std::string sound_path;

  void SetUp() override {
    script_start();
    script_deadline(ms(60'000));
    char pattern[] = "/tmp/sampler8-play-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    sound_path = pattern;
    // A raw file: its first 16 bytes land in the header slot (byte 9, 132, is the rate code),
    // the rest in the sample area from offset 0.
    std::vector<uint8_t> bytes(16 + 64000);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = file_byte(k);
    bytes[9] = 132;
    std::ofstream(sound_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  void TearDown() override { std::remove(sound_path.c_str()); }

  static uint8_t file_byte(size_t k) { return uint8_t(k * 13 + 5); }
  static uint8_t sample(uint32_t offset) { return file_byte(16 + offset); }

  // F4 and the file's name at `at`; gives a time by which the load is done.
  uint64_t load_sound(uint64_t at) {
    script_extended_key(at, scan_f4);
    return script_typing(at + ms(10), (sound_path + "\r").c_str()) + ms(100);
  }
  static void press_escape(uint64_t at) { script_key(at, scan_esc, 0x1B); }

  static std::vector<DacWrite> played() { return dac_writes(); }
};

TEST_F(PlayCommand, F1AtStartUpPlaysTheFirstBlockAtRate132) {
  script_extended_key(ms(100), scan_f1);
  press_escape(ms(10'000));
  EXPECT_EQ(run_sampler(), 25);
  std::vector<DacWrite> w = played();
  ASSERT_EQ(w.size(), 64000u);
  for (const DacWrite& d : w) ASSERT_EQ(d.value, 0x80);  // the silent sample area
  EXPECT_GE(w.front().at_ticks, ms(100));
  EXPECT_NEAR(double(w.back().at_ticks - w.front().at_ticks), 63999.0 * period_132_ticks, 20.0);
}

TEST_F(PlayCommand, F1DuringPlaybackEndsItAndPlaysAgainFromTheLeftMark) {
  uint64_t loaded = load_sound(ms(50));
  script_extended_key(loaded, scan_f1);
  script_extended_key(loaded + ms(1000), scan_f1);
  press_escape(loaded + ms(10'000));
  EXPECT_EQ(run_sampler(), 25);
  std::vector<DacWrite> w = played();
  // The first playback ends about a second in; the second plays the whole block again.
  ASSERT_GT(w.size(), 64000u);
  size_t first_run = w.size() - 64000;
  EXPECT_NEAR(double(first_run), 9545.0, 12.0);
  EXPECT_LT(w[first_run - 1].at_ticks, loaded + ms(1000) + period_132_ticks);
  for (size_t i = 0; i < first_run; ++i) ASSERT_EQ(w[i].value, sample(uint32_t(i))) << i;
  for (size_t i = 0; i < 64000; ++i) ASSERT_EQ(w[first_run + i].value, sample(uint32_t(i))) << i;
}

TEST_F(PlayCommand, EscapeDuringPlaybackEndsItAndQuits) {
  script_extended_key(ms(100), scan_f1);
  press_escape(ms(1100));
  EXPECT_EQ(run_sampler(), 25);
  std::vector<DacWrite> w = played();
  ASSERT_FALSE(w.empty());
  // The key arrives at the first access at or after 1.1 s; the sample then being written is
  // the last one.
  EXPECT_GE(w.back().at_ticks + 20, ms(1100));
  EXPECT_LT(w.back().at_ticks, ms(1100) + period_132_ticks);
  EXPECT_NEAR(double(w.size()), 9545.0, 12.0);
}

TEST_F(PlayCommand, MarksReversedPlayNothing) {
  script_mouse(ms(20), 100, 150, 2);  // right mark at column 100: offset 10000
  script_mouse(ms(30), 100, 150, 0);
  script_mouse(ms(40), 200, 150, 1);  // left mark at column 200: offset 20000
  script_mouse(ms(50), 200, 150, 0);
  script_extended_key(ms(100), scan_f1);
  press_escape(ms(200));
  EXPECT_EQ(run_sampler(), 25);
  EXPECT_TRUE(played().empty());
}

}  // namespace
