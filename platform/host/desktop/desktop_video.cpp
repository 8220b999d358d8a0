#include "platform/host/desktop/desktop_video.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics.h"
#include "platform/host/desktop/desktop_window_icon.h"
#include "platform/host/desktop/desktop_x11_errors.h"

namespace {

constexpr int title_bar_allowance = 48;  // room for the window manager's decorations
constexpr uint64_t default_frame_ns = 1'000'000'000 / 60;
// A drawing is shown once the program pauses it (a redraw of the trace takes up to about 0.2 s
// of the PC's time, and its half-drawn states would cost a present each); one that goes on
// without a pause is shown at this pace.
constexpr uint64_t longest_unshown_drawing_ns = 500'000'000;

// Where the 640x480 frame lies in the window's drawable, in pixels.
struct FrameLayout {
  int left, top, width, height;
};

struct DesktopVideo {
  SDL_Window* window;
  bool fullscreen;
  bool pointer_shown;
  bool needs_present;  // the whole window must be drawn again
  bool drawing_overdue;
  uint64_t frame_ns;
  uint64_t last_present_ns;
  uint64_t first_unshown_change_ns;  // 0 while what is shown is the framebuffer
  SDL_Surface* painted_surface;      // the surface whose letterbox was last painted
  int painted_width, painted_height;
  SDL_Surface* shadow;  // 32-bit stand-in when the window surface has another depth
  int drawable_width, drawable_height;
  int window_width, window_height;
  uint32_t scaled_row[8192];
  uint16_t source_column[8192];
  // What the window shows, to present only the rows that differ from it.
  uint8_t shown_pixels[screen_height][screen_width];
  uint8_t shown_palette[16][3];
} video;

// A whole factor where the drawable holds at least one; below that, the largest 4:3 fit.
FrameLayout layout_for(int width, int height) {
  int factor = std::min(width / screen_width, height / screen_height);
  FrameLayout layout{};
  if (factor >= 1) {
    layout.width = screen_width * factor;
    layout.height = screen_height * factor;
  } else {
    layout.width = std::min(width, height * screen_width / screen_height);
    layout.height = layout.width * screen_height / screen_width;
  }
  layout.width = std::min(layout.width, int(sizeof video.scaled_row / sizeof video.scaled_row[0]));
  layout.left = (width - layout.width) / 2;
  layout.top = (height - layout.height) / 2;
  return layout;
}

// The same 6-bit to 8-bit expansion as the screenshots of the tests, so both show equal pixels.
uint8_t component_8bit(uint8_t component_6bit) { return uint8_t(component_6bit << 2 | component_6bit >> 4); }

// The screen rows from `first` to `last` as the window rows they cover, `top` to `bottom` excluded.
struct RowSpan {
  int first, last;
  int top, bottom;
};

RowSpan window_rows_of(const FrameLayout& layout, int first, int last) {
  // Window row y shows screen row y * 480 / height: the first showing `first` and the first past `last`.
  auto first_showing = [&](int row) { return (row * layout.height + screen_height - 1) / screen_height; };
  return {first, last, first_showing(first), first_showing(last + 1)};
}

// The first and last screen rows that differ from what the window shows; first > last when none.
RowSpan changed_rows(const FrameLayout& layout) {
  int first = 0, last = screen_height - 1;
  while (first <= last && std::memcmp(framebuffer.pixels[first], video.shown_pixels[first], screen_width) == 0) ++first;
  while (last >= first && std::memcmp(framebuffer.pixels[last], video.shown_pixels[last], screen_width) == 0) --last;
  return window_rows_of(layout, first, last);
}

// Scales the screen rows of `rows` into a 32-bit surface, nearest pixel, each screen row built once.
void paint_frame(SDL_Surface* target, const FrameLayout& layout, const RowSpan& rows) {
  uint32_t colours[16];
  for (int index = 0; index < 16; ++index) {
    const uint8_t* entry = framebuffer.palette[index];
    colours[index] =
        SDL_MapRGB(target->format, component_8bit(entry[0]), component_8bit(entry[1]), component_8bit(entry[2]));
  }
  for (int x = 0; x < layout.width; ++x) video.source_column[x] = uint16_t(x * screen_width / layout.width);
  int built_row = -1;
  for (int y = rows.top; y < rows.bottom; ++y) {
    int source_row = y * screen_height / layout.height;
    if (source_row != built_row) {
      const uint8_t* pixels = framebuffer.pixels[source_row];
      for (int x = 0; x < layout.width; ++x) video.scaled_row[x] = colours[pixels[video.source_column[x]]];
      built_row = source_row;
    }
    auto* row = static_cast<uint8_t*>(target->pixels) + size_t(layout.top + y) * size_t(target->pitch);
    std::memcpy(row + size_t(layout.left) * 4, video.scaled_row, size_t(layout.width) * 4);
  }
}

// Presents the rows that differ from what the window shows, or all of them when `whole`; false
// when nothing was presented.
bool present(SDL_Surface* surface, bool whole) {
  FrameLayout layout = layout_for(surface->w, surface->h);
  bool repaint_letterbox =
      surface != video.painted_surface || surface->w != video.painted_width || surface->h != video.painted_height;
  whole =
      whole || repaint_letterbox || std::memcmp(framebuffer.palette, video.shown_palette, sizeof video.shown_palette);
  RowSpan rows = whole ? window_rows_of(layout, 0, screen_height - 1) : changed_rows(layout);
  if (rows.first > rows.last) return false;
  SDL_Surface* target = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (!video.shadow || video.shadow->w != surface->w || video.shadow->h != surface->h) {
      SDL_FreeSurface(video.shadow);
      video.shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!video.shadow) return false;
    }
    target = video.shadow;
  }
  if (repaint_letterbox) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  paint_frame(target, layout, rows);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_Rect changed{layout.left, layout.top + rows.top, layout.width, rows.bottom - rows.top};
  if (target != surface) SDL_BlitSurface(target, &changed, surface, &changed);
  if (repaint_letterbox) {
    SDL_UpdateWindowSurface(video.window);
  } else {
    SDL_UpdateWindowSurfaceRects(video.window, &changed, 1);
  }
  std::memcpy(video.shown_pixels[rows.first], framebuffer.pixels[rows.first],
              size_t(rows.last - rows.first + 1) * screen_width);
  std::memcpy(video.shown_palette, framebuffer.palette, sizeof video.shown_palette);
  video.painted_surface = surface;
  video.painted_width = surface->w;
  video.painted_height = surface->h;
  video.drawable_width = surface->w;
  video.drawable_height = surface->h;
  SDL_GetWindowSize(video.window, &video.window_width, &video.window_height);
  return true;
}

}  // namespace

bool desktop_video_open() {
  if (video.window) return true;
  SDL_Rect usable{0, 0, screen_width, screen_height + title_bar_allowance};
  SDL_GetDisplayUsableBounds(0, &usable);
  int factor = std::max(1, std::min(usable.w / screen_width, (usable.h - title_bar_allowance) / screen_height));
  video = {};
  video.window = SDL_CreateWindow("sampler8", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * factor,
                                  screen_height * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!video.window) return false;
  desktop_x11_errors_watch(video.window);
  desktop_window_icon_set(video.window);
  SDL_SetWindowMinimumSize(video.window, screen_width, screen_height);
  SDL_DisplayMode mode;
  video.frame_ns = default_frame_ns;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(video.window), &mode) == 0 && mode.refresh_rate > 0) {
    video.frame_ns = 1'000'000'000 / uint64_t(mode.refresh_rate);
  }
  SDL_GetWindowSize(video.window, &video.window_width, &video.window_height);
  SDL_GetWindowSizeInPixels(video.window, &video.drawable_width, &video.drawable_height);
  video.pointer_shown = true;
  desktop_video_show_pointer(false);
  video.needs_present = true;
  return true;
}

void desktop_video_close() {
  if (!video.window) return;
  SDL_FreeSurface(video.shadow);
  SDL_DestroyWindow(video.window);
  video = {};
}

bool desktop_video_is_open() { return video.window != nullptr; }

bool desktop_video_frame_pending(bool drawing_paused) {
  return video.window && (video.needs_present || (framebuffer.changed && (drawing_paused || video.drawing_overdue)));
}

void desktop_video_present_if_due(uint64_t wall_ns, bool drawing_paused) {
  if (framebuffer.changed && video.first_unshown_change_ns == 0) video.first_unshown_change_ns = wall_ns;
  video.drawing_overdue = framebuffer.changed && wall_ns - video.first_unshown_change_ns >= longest_unshown_drawing_ns;
  if (!desktop_video_frame_pending(drawing_paused)) return;
  if (wall_ns - video.last_present_ns < video.frame_ns && video.last_present_ns != 0) return;
  SDL_Surface* surface = SDL_GetWindowSurface(video.window);
  if (!surface) return;
  bool whole = video.needs_present;
  framebuffer.changed = false;
  video.needs_present = false;
  video.drawing_overdue = false;
  video.first_unshown_change_ns = 0;
  if (present(surface, whole)) video.last_present_ns = wall_ns;
}

void desktop_video_invalidate() { video.needs_present = true; }

void desktop_video_toggle_fullscreen() {
  if (!video.window) return;
  video.fullscreen = !video.fullscreen;
  SDL_SetWindowFullscreen(video.window, video.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  video.needs_present = true;
}

void desktop_video_show_pointer(bool visible) {
  if (!video.window || visible == video.pointer_shown) return;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  video.pointer_shown = visible;
}

ScreenPixel desktop_video_screen_pixel(int window_x, int window_y) {
  FrameLayout layout = layout_for(video.drawable_width, video.drawable_height);
  double pixels_per_x = video.window_width > 0 ? double(video.drawable_width) / video.window_width : 1.0;
  double pixels_per_y = video.window_height > 0 ? double(video.drawable_height) / video.window_height : 1.0;
  double drawable_x = (window_x + 0.5) * pixels_per_x, drawable_y = (window_y + 0.5) * pixels_per_y;
  int x = int(std::floor((drawable_x - layout.left) * screen_width / layout.width));
  int y = int(std::floor((drawable_y - layout.top) * screen_height / layout.height));
  if (window_x + 1 >= (layout.left + layout.width) / pixels_per_x) x = screen_width;
  return {std::clamp(x, 0, screen_width), std::clamp(y, 0, screen_height - 1)};
}

void desktop_video_set_title(const char* title) {
  if (video.window && std::strcmp(SDL_GetWindowTitle(video.window), title) != 0)
    SDL_SetWindowTitle(video.window, title);
}
