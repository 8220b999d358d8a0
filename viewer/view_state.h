// The view position: whole-block or zoomed, the block and section on screen, and the rule that
// turns a column into a sample offset.
#pragma once
#include <cstdint>

constexpr uint16_t whole_block_step = 100;
constexpr uint16_t zoomed_step = 1;

struct ViewState {
  uint8_t zoom;  // 0 whole-block view, 1 zoomed view
  uint16_t column_step;
  int16_t block;
  int16_t section;
};

extern ViewState view;

// block x 64000 + section x 640, in 32 bits.
uint32_t window_start(const ViewState& v);

// The sample offset drawn in column x (0..640), which is also the mark a click there sets.
uint32_t mark_offset_of_column(const ViewState& v, int16_t x);
