#include "platform/host/desktop/desktop_marks_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos/font8x16.h"
#include "platform/dos/graphics.h"
#include "platform/host/desktop/desktop_program_state.h"

namespace {

constexpr int window_columns = 640;
// Where get_command writes "Left: %7lu     Right: %7lu     Block: %d    Section: %3d": row 1 from
// column 3, 61 cells for every value the program reaches.
constexpr int status_top_y = 0;
constexpr int status_left_x = 16;
constexpr int status_cells = 61;
constexpr int cell_width = 8;
constexpr int cell_height = 16;

// The border before the first column whose sample is at or past `mark`, or -1 when none of the
// window's borders is: the mark lies before the window or past its last sample's column.
int border_of(uint32_t mark, uint32_t window_start, uint16_t column_step) {
  if (mark < window_start) return -1;
  uint32_t border = (mark - window_start + column_step - 1) / column_step;
  return border <= uint32_t(window_columns) ? int(border) : -1;
}

// Like border_of, but clamped into the window: where a span reaching past it is cut.
int clamped_border(uint32_t mark, uint32_t window_start, uint16_t column_step) {
  if (mark < window_start) return 0;
  return int(std::min<uint32_t>((mark - window_start + column_step - 1) / column_step, window_columns));
}

// The character drawn in the cell at (left, top): lit pixels are glyph bits. 0 when no glyph of the
// font matches.
char cell_character(int left, int top) {
  uint8_t rows[cell_height];
  for (int y = 0; y < cell_height; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < cell_width; ++x) bits = uint8_t(bits << 1 | (framebuffer.pixels[top + y][left + x] != 0));
    rows[y] = bits;
  }
  for (int c = ' '; c <= '~'; ++c) {
    if (std::memcmp(font8x16[c], rows, cell_height) == 0) return char(c);
  }
  return 0;
}

}  // namespace

MarksLayer marks_layer_of(uint32_t left, uint32_t right, uint32_t window_start, uint16_t column_step) {
  MarksLayer layer{true, border_of(left, window_start, column_step), border_of(right, window_start, column_step), 0, 0};
  // Only a left mark before the right one plays the span between them.
  if (left < right) {
    layer.span_first = clamped_border(left, window_start, column_step);
    layer.span_end = clamped_border(right, window_start, column_step);
  }
  return layer;
}

MarksLayer desktop_marks_layer_now() {
  uint16_t column_step = desktop_program_column_step();
  if (!framebuffer.in_graphics_mode || column_step == 0) return {};
  char line[status_cells + 1];
  for (int cell = 0; cell < status_cells; ++cell) {
    line[cell] = cell_character(status_left_x + cell * cell_width, status_top_y);
    if (line[cell] == 0) return {};
  }
  line[status_cells] = 0;
  unsigned long left = 0, right = 0;
  int block = 0, section = 0;
  if (std::sscanf(line, "Left: %lu Right: %lu Block: %d Section: %d", &left, &right, &block, &section) != 4) return {};
  return marks_layer_of(uint32_t(left), uint32_t(right), desktop_program_window_start(block, section), column_step);
}
