// Cost of one turn of the command loop on the scripted host: the redraw of the waveform and a
// get_command pass that writes the status line and takes a key already waiting.
#include <chrono>
#include <cstdio>

#include "platform/dos/dos_memory.h"
#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/keyboard_buffer.h"
#include "viewer/command_input.h"
#include "viewer/mouse.h"
#include "viewer/sample_buffer.h"
#include "viewer/screen.h"
#include "viewer/view_state.h"

namespace {

// Silence draws a flat line of one pixel per column; a zigzag between 0 and 255 from column to
// column makes every column a stroke of the full height, the most a redraw can cost.
enum Content { silent, full_scale_zigzag };

double microseconds_per_turn(ViewState shown, Content content, int turns) {
  script_start();
  mouse_present = mouse_reset() != 0 ? 1 : 0;
  init_screen();
  SampleBuffer buffer{};
  if (alloc_paragraphs(sample_buffer_paragraphs, buffer.segment) != 0) return -1;
  for (uint32_t offset = 0; offset < sample_area_bytes; ++offset) {
    uint8_t sample = content == silent ? silence : (offset / shown.column_step) % 2 ? 255 : 0;
    memory_write8(far_linear(sample_address(buffer, offset)), sample);
  }
  view = shown;
  uint32_t left = 0, right = block_bytes;
  auto start = std::chrono::steady_clock::now();
  for (int turn = 0; turn < turns; ++turn) {
    keyboard_buffer_push(0x2D, 'x');  // a code the loop ignores
    draw_waveform(sample_address(buffer, 0));
    get_command(left, right);
  }
  std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / turns;
}

}  // namespace

int main() {
  constexpr int turns = 5000;
  struct Case {
    const char* name;
    ViewState view;
    Content content;
  } cases[] = {
      {"silence, whole-block view", {0, whole_block_step, 3, 0}, silent},
      {"silence, zoomed view", {1, zoomed_step, 3, 99}, silent},
      {"full-scale zigzag, whole-block view", {0, whole_block_step, 3, 0}, full_scale_zigzag},
      {"full-scale zigzag, zoomed view", {1, zoomed_step, 3, 99}, full_scale_zigzag},
  };
  for (const Case& c : cases) {
    std::printf("command loop turn, %s: %.1f us per turn (%d turns)\n", c.name,
                microseconds_per_turn(c.view, c.content, turns), turns);
  }
  return 0;
}
