#include "platform/host/web/web_video.h"

#include <cstring>
#include <string>

#include "platform/dos/graphics.h"
#include "platform/host/web/web_page.h"
#include "platform/host/web/web_screen_text.h"

namespace {

constexpr uint64_t frame_ns = 1'000'000'000 / 60;
constexpr int status_row = 1;
constexpr int message_row = 26;  // a prompt and its reply, which a long name wraps onto the rows below
constexpr int last_row = 30;
constexpr int text_columns = 80;
constexpr size_t row_bytes = 2 * text_columns + 1;  // a Latin-1 character is at most 2 bytes of UTF-8

struct WebVideo {
  bool open;
  bool needs_present;
  uint64_t last_present_ns;
  uint8_t rgba[screen_height][screen_width][4];
  std::string status, message;  // the text the page was last told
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

// The status line and the message box's line as the screen shows them, told to the page when they
// change.
void tell_text() {
  char row[row_bytes];
  web_screen_text_row(status_row, row, sizeof row);
  std::string status = row;
  web_screen_text_row(message_row, row, sizeof row);
  std::string message = row;
  for (int wrapped = message_row + 1; wrapped <= last_row; ++wrapped) {
    web_screen_text_row(wrapped, row, sizeof row);
    if (!row[0]) break;
    // The row above is full: its trailing blanks were typed.
    while (message.size() < size_t(text_columns * (wrapped - message_row))) message += ' ';
    message += row;
  }
  if (status == video.status && message == video.message) return;
  video.status = status;
  video.message = message;
  web_page_show_text(status.c_str(), message.c_str());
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
  if (video.last_present_ns != 0 && wall_ns - video.last_present_ns < frame_ns) return;
  framebuffer.changed = false;
  video.needs_present = false;
  video.last_present_ns = wall_ns;
  paint_frame();
  web_page_present(&video.rgba[0][0][0]);
  tell_text();
}
