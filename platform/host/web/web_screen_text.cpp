#include "platform/host/web/web_screen_text.h"

#include <cstdint>
#include <cstring>

#include "platform/dos/font8x16.h"
#include "platform/dos/graphics.h"

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr int text_columns = screen_width / cell_width;
constexpr uint8_t background_index = 0;  // the text's cells are painted over index 0
constexpr uint8_t first_printable = 0x20;
constexpr uint8_t latin1_first_printable = 0xA0;

// A cell's ink, one byte per pixel row as the font holds its glyphs.
void cell_ink(int row, int column, uint8_t ink[cell_height]) {
  int left = cell_width * (column - 1), top = cell_height * (row - 1);
  for (int y = 0; y < cell_height; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < cell_width; ++x) {
      if (framebuffer.pixels[top + y][left + x] != background_index) bits |= uint8_t(0x80 >> x);
    }
    ink[y] = bits;
  }
}

// The lowest printable code whose glyph is this ink, or 0. A blank cell is a space.
uint8_t character_of(const uint8_t ink[cell_height]) {
  for (int code = first_printable; code < 256; ++code) {
    if (code == 0x7F || (code >= 0x80 && code < latin1_first_printable)) continue;
    if (std::memcmp(font8x16[code], ink, cell_height) == 0) return uint8_t(code);
  }
  return 0;
}

}  // namespace

void web_screen_text_row(int row, char* text, size_t capacity) {
  size_t length = 0, kept = 0;  // `kept`: the length up to the last character that is no blank
  for (int column = 1; column <= text_columns && length + 3 <= capacity; ++column) {
    uint8_t ink[cell_height];
    cell_ink(row, column, ink);
    uint8_t code = character_of(ink);
    if (code == 0) code = '?';
    // Latin-1 as UTF-8: the font is indexed by Latin-1 code.
    if (code < 0x80) {
      text[length++] = char(code);
    } else {
      text[length++] = char(0xC0 | code >> 6);
      text[length++] = char(0x80 | (code & 0x3F));
    }
    if (code != ' ') kept = length;
  }
  if (capacity > 0) text[kept < capacity ? kept : capacity - 1] = '\0';
}
