/*
 * Draws into the shared framebuffer and charges emulated time for the work. Library calls first
 * spend a fixed call cost, then shapes and text cells add their own cost per pixel or video write,
 * while colours and positions persist in one state between calls. Drawing sets the changed flag so
 * that the host shows the result. Setting the graphics mode resets that state, so colours and
 * positions have to be chosen after it.
 */
#include "platform/dos/graphics.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos/font8x16.h"
#include "platform/host/host.h"
#include "platform/pc/machine.h"

Framebuffer framebuffer;

namespace {

constexpr int text_columns = 80;
constexpr int text_rows = 30;

struct GraphicsState {
  int16_t drawing_colour;
  int16_t text_colour;
  ScreenPoint position;
  TextPosition text_position;
} graphics;

// The VGA's power-on colours for indices 0..15, in 6-bit components.
constexpr uint8_t default_palette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

void put_pixel(int x, int y, int16_t colour) {
  // Clips here so that callers may pass any coordinates; the mask keeps an index within the 16
  // palette entries, so colour 17 is stored as 1.
  if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) framebuffer.pixels[y][x] = uint8_t(colour & 15);
}

void plot(int x, int y, int16_t colour) {
  put_pixel(x, y, colour);
  // A pixel off the screen costs the same as a visible one.
  machine_spend(machine.costs.line_pixel_ticks);
}

// The time of one library call, spent when it is made.
void library_call() { machine_spend(machine.costs.graphics_call_ticks); }

// One row from x `left` to `right` in the drawing colour, clipped to the screen.
void fill_span(int left, int right, int y) {
  if (y < 0 || y >= screen_height) return;
  if (left < 0) left = 0;
  if (right >= screen_width) right = screen_width - 1;
  if (left > right) return;
  std::memset(&framebuffer.pixels[y][left], graphics.drawing_colour & 15, size_t(right - left + 1));
  // Charged per group of eight pixels touched, not per pixel: x 5 to 17 touches groups 0, 1 and 2,
  // so three writes.
  machine_spend(uint32_t(right / 8 - left / 8 + 1) * machine.costs.video_write_ticks);
}

void paint_cell(uint8_t character) {
  // Text positions count from 1: row 2, column 3 has its top left pixel at x 16, y 16.
  int left = 8 * (graphics.text_position.column - 1);
  int top = 16 * (graphics.text_position.row - 1);
  for (int row = 0; row < 16; ++row) {
    uint8_t bits = font8x16[character][row];
    for (int column = 0; column < 8; ++column) {
      put_pixel(left + column, top + row, (bits & (0x80 >> column)) ? graphics.text_colour : 0);
    }
  }
  machine_spend(16 * machine.costs.video_write_ticks);  // a cell is one byte per row
  framebuffer.changed = true;
}

void advance_text_position() {
  if (++graphics.text_position.column > text_columns) {
    graphics.text_position.column = 1;
    // Nothing scrolls: past row 30 the cells lie below the screen and put_pixel drops them.
    ++graphics.text_position.row;
  }
}

}  // namespace

void graphics_reset() {
  std::memset(framebuffer.pixels, 0, sizeof framebuffer.pixels);
  std::memcpy(framebuffer.palette, default_palette, sizeof framebuffer.palette);
  framebuffer.in_graphics_mode = false;
  framebuffer.changed = true;
  graphics = {15, 15, {0, 0}, {1, 1}};
}

int16_t set_video_mode(int16_t mode) {
  library_call();
  if (mode == video_mode_default) {
    framebuffer.in_graphics_mode = false;
    return int16_t(host_close_screen());
  }
  if (mode != video_mode_640x480x16 || !host_open_screen()) return 0;
  // The reset clears in_graphics_mode, so the flag is set after it.
  graphics_reset();
  framebuffer.in_graphics_mode = true;
  return text_rows;
}

int32_t remap_palette(int16_t index, int32_t colour) {
  library_call();
  uint8_t red = uint8_t(colour), green = uint8_t(colour >> 8), blue = uint8_t(colour >> 16);
  // All components are checked before the entry changes, so a refused colour leaves the palette as
  // it was. For 0x00002A15 red is 21, green 42 and blue 0.
  if (index < 0 || index > 15 || (colour >> 24) != 0 || red > 63 || green > 63 || blue > 63) return -1;
  uint8_t* entry = framebuffer.palette[index];
  int32_t previous = entry[0] | entry[1] << 8 | entry[2] << 16;
  entry[0] = red;
  entry[1] = green;
  entry[2] = blue;
  framebuffer.changed = true;
  return previous;
}

int16_t set_text_colour(int16_t index) {
  library_call();
  int16_t previous = graphics.text_colour;
  graphics.text_colour = index;
  return previous;
}

int16_t set_colour(int16_t index) {
  library_call();
  int16_t previous = graphics.drawing_colour;
  graphics.drawing_colour = index;
  return previous;
}

int16_t draw_rectangle(int16_t kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  library_call();
  if (kind != rectangle_outline && kind != rectangle_fill) return -1;
  // Opposite corners may come in either order.
  int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
  int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
  if (kind == rectangle_fill) {
    for (int y = top; y <= bottom; ++y) fill_span(left, right, y);
  } else {
    fill_span(left, right, top);
    fill_span(left, right, bottom);
    // The top and bottom rows already hold the corners, so the sides leave them out.
    for (int y = top + 1; y < bottom; ++y) {
      plot(left, y, graphics.drawing_colour);
      plot(right, y, graphics.drawing_colour);
    }
  }
  framebuffer.changed = true;
  return 0;
}

ScreenPoint move_to(int16_t x, int16_t y) {
  library_call();
  ScreenPoint previous = graphics.position;
  graphics.position = {x, y};
  return previous;
}

// Steps along the longer axis, one pixel per step, the other coordinate rounded half away from
// the start: an exact integer walk of x0 + round(dx * i / steps).
int16_t line_to(int16_t x, int16_t y) {
  library_call();
  int px = graphics.position.x, py = graphics.position.y;
  int dx = x - px, dy = y - py;
  int adx = std::abs(dx), ady = std::abs(dy);
  int steps = adx > ady ? adx : ady;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  // Starting at one half makes a tie move: from (0,0) to (4,2), ry starts at 4 and reaches 8 at
  // the first step, so y is 1, 1, 2, 2 for x 1 to 4. When both points coincide, steps is 0 and the
  // loop is skipped, leaving the one starting pixel.
  int rx = steps, ry = steps;  // twice the fractional part, offset by one half, per axis
  plot(px, py, graphics.drawing_colour);
  for (int i = 1; i <= steps; ++i) {
    rx += 2 * adx;
    ry += 2 * ady;
    if (rx >= 2 * steps) {
      rx -= 2 * steps;
      px += sx;
    }
    if (ry >= 2 * steps) {
      ry -= 2 * steps;
      py += sy;
    }
    plot(px, py, graphics.drawing_colour);
  }
  graphics.position = {x, y};
  framebuffer.changed = true;
  return 0;
}

TextPosition set_text_position(int16_t row, int16_t column) {
  library_call();
  TextPosition previous = graphics.text_position;
  graphics.text_position = {row, column};
  return previous;
}

void output_text(const char* text) {
  library_call();
  for (const char* at = text; *at; ++at) {
    // The cast keeps characters above 127 as indices 128 to 255. A newline is painted as a glyph
    // like any other character.
    paint_cell(uint8_t(*at));
    advance_text_position();
  }
}

void echo_character(uint8_t character) {
  paint_cell(character);
  advance_text_position();
}

void echo_backspace() {
  if (graphics.text_position.column > 1) {
    --graphics.text_position.column;
  } else if (graphics.text_position.row > 1) {
    graphics.text_position = {int16_t(graphics.text_position.row - 1), text_columns};
  }
  // Painting does not move the position, so the next character typed lands in the erased cell. At
  // row 1, column 1 the position stays and that cell is blanked.
  paint_cell(' ');
}
