/*
 * Sets up the mouse, the program state, the screen and the sample buffer once, then alternates
 * between drawing the trace and carrying out one command. Scroll and zoom are handed the shared
 * view, while play, record and load are handed the program state; the next pass redraws from both.
 * Quitting frees the buffer and restores the screen.
 */
#include "viewer/command_loop.h"

#include <cstring>

#include "platform/dos/dos_console.h"
#include "platform/dos/dos_memory.h"
#include "viewer/command_input.h"
#include "viewer/load_command.h"
#include "viewer/mouse.h"
#include "viewer/play_command.h"
#include "viewer/program_state.h"
#include "viewer/record_command.h"
#include "viewer/screen.h"
#include "viewer/view_commands.h"

ProgramState program;

namespace {

void start_up() {
  mouse_present = mouse_reset() != 0 ? 1 : 0;
  mouse_set_range(mouse_axis_horizontal, 0, 640);
  mouse_set_range(mouse_axis_vertical, 0, 480);
  program.rate_code = default_rate_code;
  program.left_mark = 0;
  program.right_mark = block_bytes;
  view = {0, whole_block_step, 0, 0};
  program.file_name_line[0] = '\0';
  program.rate_line[0] = '\0';
  init_screen();
  // The screen has to be up by now, since a failure is reported in its message box. The 16002
  // paragraphs of 16 bytes make 256032: header slot, 256000 samples and guard.
  if (alloc_paragraphs(sample_buffer_paragraphs, program.buffer.segment) != 0) {
    show_message("Not enough memory for data.  Press any key...");
    read_key();
    restore_screen();
    exit_program(-1);
  }
  fill_bytes(sample_address(program.buffer, 0), sample_area_bytes + guard_bytes, silence);
  view.block = 0;
  view.section = 0;
}

}  // namespace

int run_sampler() {
  start_up();
  for (;;) {
    draw_waveform(sample_address(program.buffer, 0));
    switch (get_command(program.left_mark, program.right_mark)) {
      case command_scroll_left:
      case key_page_up:
        scroll_left(view);
        break;
      case command_play:
      case key_f1:
        play_command(program);
        break;
      case command_zoom:
      case key_f2:
        toggle_zoom(view, program.left_mark);
        break;
      case command_record:
      case key_f3:
        record_command(program);
        break;
      case command_load:
      case key_f4:
        load_command(program);
        break;
      case command_quit:
      case key_escape:
        free_paragraphs(program.buffer.segment);
        return restore_screen();
      case command_scroll_right:
      case key_page_down:
        scroll_right(view);
        break;
      // Code 7 or an unassigned key changes nothing and only brings a redraw.
      default:
        break;
    }
  }
}
