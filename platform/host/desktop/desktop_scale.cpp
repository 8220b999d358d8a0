/*
 * Fits the screen's frame into a drawable, tells what each window pixel samples along one axis,
 * and maps a window position back to a screen pixel. The layout from the first function supplies
 * the frame sizes for the second and the offsets for the third. No state is kept, and ratios in
 * the first two are compared and rounded in 64-bit integers.
 */
#include "platform/host/desktop/desktop_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/dos/graphics.h"

FrameLayout frame_layout(int drawable_width, int drawable_height, ScaleRule rule, int widest) {
  int width = std::min(drawable_width, widest), height = drawable_height;
  FrameLayout layout{};
  int factor = std::min(width / screen_width, height / screen_height);
  if (rule == ScaleRule::whole && factor >= 1) {
    layout.width = screen_width * factor;
    layout.height = screen_height * factor;
  } else if (int64_t(width) * screen_height <= int64_t(height) * screen_width) {
    layout.width = width;  // the width bounds it; the height rounded to the nearest pixel
    layout.height = int((int64_t(width) * screen_height * 2 + screen_width) / (2 * screen_width));
  } else {
    layout.height = height;
    layout.width = int((int64_t(height) * screen_width * 2 + screen_height) / (2 * screen_height));
  }
  if (layout.width <= 0 || layout.height <= 0) return {0, 0, 0, 0};
  // Centred in the full drawable, not in the width capped by `widest`.
  layout.left = (drawable_width - layout.width) / 2;
  layout.top = (drawable_height - layout.height) / 2;
  return layout;
}

PixelTap pixel_tap(int window_pixel, int frame_pixels, int screen_pixels) {
  // Window pixel p covers screen span [p, p + 1) x screen / frame.
  int64_t start = int64_t(window_pixel) * screen_pixels, end = start + screen_pixels;
  // Takes the screen pixel under the span's middle, (p + 0.5) x screen / frame.
  if (frame_pixels < screen_pixels) {
    return {uint16_t((start * 2 + screen_pixels) / (2 * frame_pixels)), 0};
  }
  // In units of 1 / frame_pixels of a screen pixel: at 640 to 960, window pixel 1 spans 640 to
  // 1280 with its border at 960, so the 320 past it give a weight of 128.
  int64_t source = start / frame_pixels, border = (source + 1) * frame_pixels;
  // The last screen pixel has no neighbour, so a nonzero weight always means source + 1 can be
  // read.
  if (end <= border || source + 1 >= screen_pixels) return {uint16_t(source), 0};
  // The part of the span past the border, of the span's screen_pixels / frame_pixels.
  return {uint16_t(source), uint16_t(((end - border) * 256 * 2 + screen_pixels) / (2 * screen_pixels))};
}

ScreenPixel screen_pixel_at(const FrameLayout& layout, int window_x, int window_y, double pixels_per_x,
                            double pixels_per_y) {
  if (layout.width <= 0 || layout.height <= 0) return {0, 0};
  double drawable_x = (window_x + 0.5) * pixels_per_x, drawable_y = (window_y + 0.5) * pixels_per_y;
  int x = int(std::floor((drawable_x - layout.left) * screen_width / layout.width));
  int y = int(std::floor((drawable_y - layout.top) * screen_height / layout.height));
  // The middle of the last column would floor to 639 at 1x, so 640 has to be set apart.
  if (window_x + 1 >= (layout.left + layout.width) / pixels_per_x) x = screen_width;
  return {std::clamp(x, 0, screen_width), std::clamp(y, 0, screen_height - 1)};
}
