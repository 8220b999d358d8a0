#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/dos/dos_memory.h"
#include "platform/host/scripted/scripted_host.h"
#include "screen_pixels.h"
#include "viewer/sample_buffer.h"
#include "viewer/screen.h"
#include "viewer/view_state.h"

namespace {

// A screen set up and a silent sample buffer, as the command loop has them before its first turn.
class Waveform : public ::testing::Test {
 protected:
  SampleBuffer buffer{};

  void SetUp() override {
    script_start();
    init_screen();
    ASSERT_EQ(alloc_paragraphs(sample_buffer_paragraphs, buffer.segment), 0);
    fill(silence);
    view = {0, whole_block_step, 0, 0};
  }

  void fill(uint8_t value) { fill_bytes(sample_address(buffer, 0), sample_area_bytes + guard_bytes, value); }
  void poke(uint32_t offset, uint8_t value) { memory_write8(far_linear(sample_address(buffer, offset)), value); }
  void draw() { draw_waveform(sample_address(buffer, 0)); }

  // The trace's rows in column x: column 0 holds the entry stroke from y 147 to its first
  // point; every later column holds only its own point when neighbours differ by at most 1.
  static std::vector<int> expected_column(int x, int sample) {
    int y = 275 - sample;
    return x == 0 ? span(std::min(147, y), std::max(147, y)) : std::vector<int>{y};
  }
};

TEST_F(Waveform, SilenceIsOneStraightLineAtY147) {
  draw();
  for (int y = 20; y <= 299; ++y) EXPECT_EQ(ink_columns(y), y == 147 ? span(0, 639) : std::vector<int>{}) << y;
}

TEST_F(Waveform, SampleValueSetsTheHeight) {
  struct Case {
    uint8_t sample;
    int y;
  } cases[] = {{0, 275}, {1, 274}, {0x7F, 148}, {0x80, 147}, {0x81, 146}, {254, 21}, {255, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("sample " + std::to_string(c.sample));
    fill(c.sample);
    draw();
    for (int x = 0; x < screen_width; ++x) ASSERT_EQ(ink_rows(x, 20, 299), expected_column(x, c.sample)) << x;
  }
}

// Each case puts a slow zigzag (0..127, never silence) at the offsets that the view's columns
// should show and silence everywhere else, then reads the zigzag back from the pixels.
TEST_F(Waveform, EachColumnShowsTheSampleAtItsOffset) {
  struct Case {
    ViewState view;
    uint32_t column_0_offset;
  } cases[] = {
      {{0, 100, 0, 0}, 0},     {{0, 100, 1, 0}, 64000}, {{0, 100, 3, 0}, 192000}, {{1, 1, 0, 0}, 0},
      {{1, 1, 0, 51}, 32640},  {{1, 1, 0, 52}, 33280},  {{1, 1, 0, 99}, 63360},   {{1, 1, 1, 9}, 69760},
      {{1, 1, 1, 60}, 102400}, {{1, 1, 2, 46}, 157440}, {{1, 1, 3, 99}, 255360},
  };
  auto zigzag = [](int x) { return uint8_t(x % 254 < 127 ? x % 254 : 254 - x % 254); };
  for (const Case& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.view.zoom) + " block " + std::to_string(c.view.block) + " section " +
                 std::to_string(c.view.section));
    fill(silence);
    for (int x = 0; x < screen_width; ++x) poke(c.column_0_offset + uint32_t(x) * c.view.column_step, zigzag(x));
    view = c.view;
    draw();
    for (int x = 0; x < screen_width; ++x) ASSERT_EQ(ink_rows(x, 20, 299), expected_column(x, zigzag(x))) << x;
  }
}

}  // namespace
