/*
 * Polls the mouse and keyboard until something yields a command code. Clicks in the trace area
 * only move working copies of the marks, which the next pass shows on the status line. A left
 * click in the menu band or a key press ends the loop, and both marks are then written back to the
 * caller.
 */
#include "viewer/command_input.h"

#include "platform/dos/dos_console.h"
#include "platform/dos/graphics.h"
#include "platform/dos/text_format.h"
#include "viewer/mouse.h"
#include "viewer/view_state.h"

namespace {

char status_line[80];

void show_status_line(uint32_t left_mark, uint32_t right_mark) {
  format_text(status_line, sizeof status_line, "Left: %7lu     Right: %7lu     Block: %d    Section: %3d",
              {left_mark, right_mark, view.block, view.section});
  set_text_position(1, 3);
  output_text(status_line);
}

// Polls until a button is down or, with none down, a key waits; gives the button word.
uint16_t wait_for_input(int16_t& x, int16_t& y) {
  if (!mouse_present) {
    while (!key_waiting()) {
    }
    return 0;
  }
  for (;;) {
    uint16_t buttons = mouse_status(x, y);
    if (buttons != 0 || key_waiting()) return buttons;
  }
}

// An extended key arrives as a 0 followed by its scan code, so a second read fetches the code that
// names it.
int16_t read_command_key() {
  uint8_t key = read_key();
  return key == 0 ? read_key() : key;
}

}  // namespace

int16_t get_command(uint32_t& left_mark, uint32_t& right_mark) {
  uint32_t left = left_mark, right = right_mark;
  mouse_call(mouse_show_pointer);
  int16_t command = 0;
  for (bool taken = false; !taken;) {
    show_status_line(left, right);
    int16_t x = 0, y = 0;
    uint16_t buttons = wait_for_input(x, y);
    if (buttons == button_right) {
      if (y < trace_area_end_y) right = mark_offset_of_column(view, x);
    } else if (buttons == button_left) {
      if (y < trace_area_end_y) {
        left = mark_offset_of_column(view, x);
      } else if (y < menu_band_end_y) {
        // x = 200 gives 200 / 90 = 2, and x = 639 gives 7, one past the last menu item.
        command = int16_t(x / menu_item_width);
        taken = true;
      }
    } else {
      command = read_command_key();
      taken = true;
    }
  }
  // Hidden before returning, because the command loop redraws the trace next.
  mouse_call(mouse_hide_pointer);
  left_mark = left;
  right_mark = right;
  return command;
}
