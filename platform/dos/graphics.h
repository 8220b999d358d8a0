// The 2-D graphics library: the 640x480 screen with 16 palette indices and an 80x30 grid of
// 8x16 text cells, drawn into an indexed framebuffer that the host shows. Offers mode 18 only.
#pragma once
#include <cstdint>

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int16_t video_mode_640x480x16 = 18;
constexpr int16_t video_mode_default = -1;
constexpr int16_t rectangle_outline = 2;
constexpr int16_t rectangle_fill = 3;

struct ScreenPoint {
  int16_t x;
  int16_t y;
};
struct TextPosition {
  int16_t row;
  int16_t column;
};

// What the host shows: a palette index per pixel and 16 colours of 6-bit components.
struct Framebuffer {
  uint8_t pixels[screen_height][screen_width];
  uint8_t palette[16][3];  // red, green, blue, each 0..63
  bool in_graphics_mode;
  bool changed;  // set by every drawing operation, cleared by the host when it presents
};
extern Framebuffer framebuffer;

// The nine operations.
int16_t set_video_mode(int16_t mode);                             // rows of the mode now in force, 0 if not set
int32_t remap_palette(int16_t index, int32_t colour_0x00bbggrr);  // previous colour or -1
int16_t set_text_colour(int16_t index);                           // previous text colour
int16_t set_colour(int16_t index);                                // previous drawing colour
int16_t draw_rectangle(int16_t kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2);  // 0, or -1 for a bad kind
ScreenPoint move_to(int16_t x, int16_t y);                                             // previous position
int16_t line_to(int16_t x, int16_t y);                                                 // 0
TextPosition set_text_position(int16_t row, int16_t column);                           // previous text position
void output_text(const char* text);

// The console's echo of typed input at the text position: one character, or one erased
// before the cursor.
void echo_character(uint8_t character);
void echo_backspace();

// Text mode with the default palette, as at power-on.
void graphics_reset();
