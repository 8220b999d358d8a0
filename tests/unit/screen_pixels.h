// Pixel queries over the framebuffer for the layout and trace tests.
#pragma once
#include <vector>

#include "platform/dos/graphics.h"

constexpr uint8_t ink_index = 7;
constexpr uint8_t background_index = 0;

// The rows from `top` to `bottom` in which column x shows ink.
inline std::vector<int> ink_rows(int x, int top = 0, int bottom = screen_height - 1) {
  std::vector<int> rows;
  for (int y = top; y <= bottom; ++y) {
    if (framebuffer.pixels[y][x] == ink_index) rows.push_back(y);
  }
  return rows;
}

// The columns in which row y shows ink.
inline std::vector<int> ink_columns(int y) {
  std::vector<int> columns;
  for (int x = 0; x < screen_width; ++x) {
    if (framebuffer.pixels[y][x] == ink_index) columns.push_back(x);
  }
  return columns;
}

// Every integer from `first` to `last`.
inline std::vector<int> span(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

inline bool all_background(int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (framebuffer.pixels[y][x] != background_index) return false;
    }
  }
  return true;
}
