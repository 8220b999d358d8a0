/*
 * Draws the fixed frame and menu once, then repaints just the trace area or the message box as
 * commands need. The trace is one connected line: each plotted sample extends it from the current
 * drawing position, so the columns have to be drawn from left to right.
 */
#include "viewer/screen.h"

#include "platform/dos/dos_console.h"
#include "platform/dos/graphics.h"
#include "viewer/mouse.h"
#include "viewer/view_state.h"

const char* const menu_labels[menu_item_count] = {
    "< <== >", "<play>", "<zoom>", "<recrd>", " <load>", "<quit>", "< ==> >",
};

namespace {

constexpr int16_t background = 0;
constexpr int16_t ink = 7;
constexpr int32_t light_grey = 0x2A2A2A;
constexpr int32_t black = 0;
// The height of a silent sample: 275 - 128 = 147.
constexpr int16_t silence_y = 147;
constexpr int16_t trace_bottom_y = 275;
constexpr int16_t menu_row = 21;
constexpr int16_t message_row = 26;

// The filled rectangle wipes the previous message, so a shorter text leaves no remains of a longer
// one.
void clear_message_box_and_write(const char* text) {
  set_colour(background);
  draw_rectangle(rectangle_fill, 0, 360, 639, 420);
  set_colour(ink);
  set_text_position(message_row, 2);
  output_text(text);
}

}  // namespace

void init_screen() {
  set_video_mode(video_mode_640x480x16);
  remap_palette(background, light_grey);
  remap_palette(ink, black);
  set_text_colour(ink);
  set_colour(ink);
  draw_rectangle(rectangle_outline, 0, 18, 639, 349);
  move_to(0, 300);
  line_to(639, 300);
  for (int16_t item = 0; item < menu_item_count; ++item) draw_menu_label(item);
}

void draw_waveform(FarPointer sample_area) {
  set_colour(background);
  draw_rectangle(rectangle_fill, 0, 20, 639, 299);
  set_colour(ink);
  move_to(0, silence_y);
  uint32_t start = far_linear(sample_area) + window_start(view);
  // With a step of 100 the 640 columns span 64000 bytes, a whole block; with a step of 1 they span
  // 640, one section.
  for (int16_t x = 0; x < 640; ++x) plot_sample(x, memory_read8(start + uint32_t(x) * view.column_step));
}

// Larger samples lie higher: 255 lands on y = 20 and 0 on y = 275, both inside the area that
// draw_waveform clears.
void plot_sample(int16_t x, uint8_t sample) { line_to(x, int16_t(trace_bottom_y - sample)); }

void draw_menu_label(int16_t item) {
  mouse_call(mouse_hide_pointer);
  set_text_position(menu_row, int16_t(item * 23 / 2 + 3));  // item x 11.5 + 3, fraction dropped
  output_text(menu_labels[item]);
  mouse_call(mouse_show_pointer);
}

void prompt_line(const char* prompt, char* reply, uint16_t capacity) {
  clear_message_box_and_write(prompt);
  read_line(reply, capacity);
}

void show_message(const char* text) { clear_message_box_and_write(text); }

uint16_t restore_screen() { return uint16_t(set_video_mode(video_mode_default)); }
