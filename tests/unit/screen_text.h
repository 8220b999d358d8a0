// Reads text back from the screen: each cell is matched against the font's glyphs.
#pragma once
#include <string>

#include "platform/dos/font8x16.h"
#include "platform/dos/graphics.h"

// The characters in `count` cells from (row, column), counted from 1; '?' for a cell that shows
// no glyph of the font in ink over background.
inline std::string screen_text(int row, int column, int count, uint8_t ink = 7) {
  std::string text;
  for (int cell = 0; cell < count; ++cell) {
    int left = 8 * (column - 1 + cell), top = 16 * (row - 1);
    char found = '?';
    for (int c = 0x20; c < 0x7F && found == '?'; ++c) {
      bool same = true;
      for (int y = 0; y < 16 && same; ++y) {
        for (int x = 0; x < 8 && same; ++x) {
          bool lit = font8x16[c][y] & (0x80 >> x);
          same = framebuffer.pixels[top + y][left + x] == (lit ? ink : 0);
        }
      }
      if (same) found = char(c);
    }
    text += found;
  }
  return text;
}

// The message box's text line (row 26 from column 2), without trailing blanks.
inline std::string message_box_text() {
  std::string text = screen_text(26, 2, 79);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
