#include "platform/host/desktop/desktop_video.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/dos/graphics.h"
#include "platform/host/desktop/desktop_marks_layer.h"
#include "platform/host/desktop/desktop_window_icon.h"
#include "platform/host/desktop/desktop_x11_errors.h"

namespace {

constexpr int title_bar_allowance = 48;  // room for the window manager's decorations
constexpr uint64_t default_frame_ns = 1'000'000'000 / 60;
// A drawing is shown once the program pauses it (a redraw of the trace takes up to about 0.2 s
// of the PC's time, and its half-drawn states would cost a present each); one that goes on
// without a pause is shown at this pace.
constexpr uint64_t longest_unshown_drawing_ns = 500'000'000;

// The widest frame the row buffers hold.
constexpr int widest_frame = 8192;
// The span a play plays is tinted this much (of 256) toward the shade's colour.
constexpr uint32_t span_tint_weight = 48;

struct Comforts {
  ScaleRule scale;
  bool show_marks;
} comforts{ScaleRule::fill, true};

// A screen row scaled to the frame's width, kept while the rows after it still blend it in.
struct ScaledRow {
  int source;  // -1 when empty
  uint32_t pixels[widest_frame];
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
  // What each window column and row of the frame samples, for the frame size they were made for.
  int tapped_width, tapped_height;
  PixelTap column_taps[widest_frame];
  PixelTap row_taps[widest_frame];
  ScaledRow scaled[2];
  uint32_t blended_row[widest_frame];
  // What the window shows, to present only the rows that differ from it.
  uint8_t shown_pixels[screen_height][screen_width];
  uint8_t shown_palette[16][3];
  MarksLayer shown_layer;
} video;

FrameLayout layout_for(int width, int height) { return frame_layout(width, height, comforts.scale, widest_frame); }

// The same 6-bit to 8-bit expansion as the screenshots of the tests, so both show equal pixels.
uint8_t component_8bit(uint8_t component_6bit) { return uint8_t(component_6bit << 2 | component_6bit >> 4); }

// `weight` of 256 of b over a, for each 8-bit channel of a 32-bit pixel, two channels at a time.
uint32_t mix(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t even = ((a & 0x00FF00FF) * (256 - weight) + (b & 0x00FF00FF) * weight) >> 8 & 0x00FF00FF;
  uint32_t odd = ((a >> 8 & 0x00FF00FF) * (256 - weight) + (b >> 8 & 0x00FF00FF) * weight) & 0xFF00FF00;
  return even | odd;
}

void make_taps(const FrameLayout& layout) {
  if (layout.width == video.tapped_width && layout.height == video.tapped_height) return;
  for (int x = 0; x < layout.width; ++x) video.column_taps[x] = pixel_tap(x, layout.width, screen_width);
  for (int y = 0; y < layout.height; ++y) video.row_taps[y] = pixel_tap(y, layout.height, screen_height);
  video.tapped_width = layout.width;
  video.tapped_height = layout.height;
}

// The screen rows from `first` to `last` as the window rows they show in, `top` to `bottom` excluded.
struct RowSpan {
  int first, last;
  int top, bottom;
};

RowSpan window_rows_of(const FrameLayout& layout, int first, int last) {
  RowSpan rows{first, last, 0, 0};
  if (first > last) return rows;
  auto reaches = [](PixelTap tap) { return tap.source + (tap.next_weight != 0); };
  while (rows.top < layout.height && reaches(video.row_taps[rows.top]) < first) ++rows.top;
  rows.bottom = rows.top;
  while (rows.bottom < layout.height && video.row_taps[rows.bottom].source <= last) ++rows.bottom;
  return rows;
}

// The first and last screen rows that differ from what the window shows; first > last when none.
RowSpan changed_rows(const FrameLayout& layout) {
  int first = 0, last = screen_height - 1;
  while (first <= last && std::memcmp(framebuffer.pixels[first], video.shown_pixels[first], screen_width) == 0) ++first;
  while (last >= first && std::memcmp(framebuffer.pixels[last], video.shown_pixels[last], screen_width) == 0) --last;
  return window_rows_of(layout, first, last);
}

// Screen row `source` scaled to the frame's width, built once for all the window rows it shows in.
const uint32_t* scaled_row(int source, int width, const uint32_t colours[16]) {
  for (ScaledRow& row : video.scaled) {
    if (row.source == source) return row.pixels;
  }
  // Rows are painted top down: the older row is the one no later window row needs.
  ScaledRow& row = video.scaled[0].source < video.scaled[1].source ? video.scaled[0] : video.scaled[1];
  const uint8_t* pixels = framebuffer.pixels[source];
  for (int x = 0; x < width; ++x) {
    PixelTap tap = video.column_taps[x];
    uint8_t index = pixels[tap.source];
    // Most borders lie between two pixels of one colour, which need no blend.
    bool blended = tap.next_weight && pixels[tap.source + 1] != index;
    row.pixels[x] = blended ? mix(colours[index], colours[pixels[tap.source + 1]], tap.next_weight) : colours[index];
  }
  row.source = source;
  return row.pixels;
}

// The window column of a border between screen columns (0 to 640).
int border_x(const FrameLayout& layout, int border) { return border * layout.width / screen_width; }

// Draws the marks over one window row of the waveform: the span tinted, a line at each mark about
// a screen column wide.
void paint_marks(uint32_t* row, const FrameLayout& layout, const MarksLayer& layer, SDL_PixelFormat* format) {
  uint32_t tint = SDL_MapRGB(format, 0x40, 0x80, 0xFF);
  // A row is runs of few colours: each run's tint is worked out once.
  int first = border_x(layout, layer.span_first), end = border_x(layout, layer.span_end);
  uint32_t plain = first < end ? row[first] : 0, tinted = mix(plain, tint, span_tint_weight);
  for (int x = first; x < end; ++x) {
    if (row[x] != plain) {
      plain = row[x];
      tinted = mix(plain, tint, span_tint_weight);
    }
    row[x] = tinted;
  }
  int thickness = std::max(1, (layout.width + screen_width / 2) / screen_width);
  auto line = [&](int border, uint32_t colour) {
    if (border < 0) return;
    int from = std::clamp(border_x(layout, border) - thickness / 2, 0, layout.width - thickness);
    for (int x = std::max(from, 0); x < std::min(from + thickness, layout.width); ++x) row[x] = colour;
  };
  line(layer.left_border, SDL_MapRGB(format, 0x00, 0x50, 0xE0));
  line(layer.right_border, SDL_MapRGB(format, 0xE0, 0x30, 0x00));
}

// Paints the window rows of `rows` into a 32-bit surface, and the marks' layer over the waveform.
void paint_frame(SDL_Surface* target, const FrameLayout& layout, const RowSpan& rows, const MarksLayer& layer) {
  uint32_t colours[16];
  for (int index = 0; index < 16; ++index) {
    const uint8_t* entry = framebuffer.palette[index];
    colours[index] =
        SDL_MapRGB(target->format, component_8bit(entry[0]), component_8bit(entry[1]), component_8bit(entry[2]));
  }
  // A palette or a frame of another size leaves no scaled row valid.
  video.scaled[0].source = video.scaled[1].source = -1;
  for (int y = rows.top; y < rows.bottom; ++y) {
    PixelTap tap = video.row_taps[y];
    const uint32_t* pixels = scaled_row(tap.source, layout.width, colours);
    if (tap.next_weight) {
      const uint32_t* next = scaled_row(tap.source + 1, layout.width, colours);
      for (int x = 0; x < layout.width; ++x) {
        video.blended_row[x] = pixels[x] == next[x] ? pixels[x] : mix(pixels[x], next[x], tap.next_weight);
      }
      pixels = video.blended_row;
    }
    // The layer covers the window rows whose middle lies in the waveform.
    int middle_row = int((int64_t(y) * 2 + 1) * screen_height / (2 * int64_t(layout.height)));
    if (layer.shown && middle_row >= marks_layer_top_y && middle_row <= marks_layer_bottom_y) {
      if (pixels != video.blended_row) std::memcpy(video.blended_row, pixels, size_t(layout.width) * 4);
      paint_marks(video.blended_row, layout, layer, target->format);
      pixels = video.blended_row;
    }
    auto* row = static_cast<uint8_t*>(target->pixels) + size_t(layout.top + y) * size_t(target->pitch);
    std::memcpy(row + size_t(layout.left) * 4, pixels, size_t(layout.width) * 4);
  }
}

// Presents the rows that differ from what the window shows, or all of them when `whole`; false
// when nothing was presented.
bool present(SDL_Surface* surface, bool whole) {
  FrameLayout layout = layout_for(surface->w, surface->h);
  make_taps(layout);
  MarksLayer layer = comforts.show_marks ? desktop_marks_layer_now() : MarksLayer{};
  bool repaint_letterbox =
      surface != video.painted_surface || surface->w != video.painted_width || surface->h != video.painted_height;
  whole = whole || repaint_letterbox || !(layer == video.shown_layer) ||
          std::memcmp(framebuffer.palette, video.shown_palette, sizeof video.shown_palette);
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
  paint_frame(target, layout, rows, layer);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_Rect changed{layout.left, layout.top + rows.top, layout.width, rows.bottom - rows.top};
  if (target != surface) SDL_BlitSurface(target, &changed, surface, &changed);
  if (repaint_letterbox) {
    SDL_UpdateWindowSurface(video.window);
  } else if (changed.w > 0 && changed.h > 0) {
    SDL_UpdateWindowSurfaceRects(video.window, &changed, 1);
  }
  std::memcpy(video.shown_pixels[rows.first], framebuffer.pixels[rows.first],
              size_t(rows.last - rows.first + 1) * screen_width);
  std::memcpy(video.shown_palette, framebuffer.palette, sizeof video.shown_palette);
  video.shown_layer = layer;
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
  double pixels_per_x = video.window_width > 0 ? double(video.drawable_width) / video.window_width : 1.0;
  double pixels_per_y = video.window_height > 0 ? double(video.drawable_height) / video.window_height : 1.0;
  return screen_pixel_at(layout_for(video.drawable_width, video.drawable_height), window_x, window_y, pixels_per_x,
                         pixels_per_y);
}

void desktop_video_set_comforts(ScaleRule scale, bool show_marks) { comforts = {scale, show_marks}; }

void desktop_video_set_title(const char* title) {
  if (video.window && std::strcmp(SDL_GetWindowTitle(video.window), title) != 0)
    SDL_SetWindowTitle(video.window, title);
}
