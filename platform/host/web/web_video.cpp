/*
 * Turns the framebuffer's palette indices into RGBA pixels and hands them to the page at most 60
 * times a second. Opening makes one frame due even if nothing was drawn; after that the
 * framebuffer's changed flag does, and presenting clears it. A change that comes too early stays
 * pending for a later call.
 */
#include "platform/host/web/web_video.h"

#include "platform/graphics.h"
#include "platform/host/web/web_page.h"

namespace {

constexpr uint64_t frame_ns = 1'000'000'000 / 60;

struct WebVideo {
  bool open;
  bool needs_present;
  uint64_t last_present_ns;
  uint8_t rgba[screen_height][screen_width][4];
} video;

// The same 6-bit to 8-bit expansion as the screenshots of the tests, so both show equal pixels.
uint8_t component_8bit(uint8_t component_6bit) { return uint8_t(component_6bit << 2 | component_6bit >> 4); }

void paint_frame() {
  uint8_t colours[16][4];
  for (int index = 0; index < 16; ++index) {
    for (int c = 0; c < 3; ++c) colours[index][c] = component_8bit(framebuffer.palette[index][c]);
    colours[index][3] = 255;
  }
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      // The pixel indexes a table of 16 colours, so it must be 0 to 15.
      const uint8_t* colour = colours[framebuffer.pixels[y][x]];
      for (int c = 0; c < 4; ++c) video.rgba[y][x][c] = colour[c];
    }
  }
}

}  // namespace

void web_video_open() {
  video.open = true;
  video.needs_present = true;
  video.last_present_ns = 0;
}

void web_video_close() { video.open = false; }

bool web_video_is_open() { return video.open; }

bool web_video_frame_pending() { return video.open && (framebuffer.changed || video.needs_present); }

void web_video_present_if_due(uint64_t wall_ns) {
  if (!web_video_frame_pending()) return;
  // A time of 0 means nothing shown since opening, so the first frame does not wait.
  if (video.last_present_ns != 0 && wall_ns - video.last_present_ns < frame_ns) return;
  framebuffer.changed = false;
  video.needs_present = false;
  video.last_present_ns = wall_ns;
  paint_frame();
  web_page_present(&video.rgba[0][0][0]);
}
