// Where the desktop window shows the 640x480 frame and how its pixels are sampled: the frame's
// 4:3 shape kept at any size, and window positions mapped back to screen pixels through the same
// rule. Plain arithmetic over sizes, with no window behind it.
#pragma once
#include <cstdint>

// fill: the frame as large as the drawable allows; whole: only whole factors, where one fits.
enum class ScaleRule { fill, whole };

// Where the frame lies in the drawable, in pixels; width and height 0 when nothing fits.
struct FrameLayout {
  int left, top, width, height;
};

// Centred, 4:3 within a pixel; with `whole`, the largest whole factor that fits (below 1x, the
// fill's size). Never wider than `widest`.
FrameLayout frame_layout(int drawable_width, int drawable_height, ScaleRule rule, int widest);

// What one window pixel shows along an axis: `source` screen pixel, and `next_weight` of 256 of
// the one after it. Each window pixel averages the screen pixels it covers, as the nearest whole
// scale up and then a box filter down would: a pixel inside one screen pixel is that pixel, only
// those across a border blend. Below 1x, the nearest screen pixel, unblended.
struct PixelTap {
  uint16_t source;
  uint16_t next_weight;
};
PixelTap pixel_tap(int window_pixel, int frame_pixels, int screen_pixels);

// The screen pixel under window position (x, y), whose pixels are `pixels_per_x` and `pixels_per_y`
// drawable pixels (more than 1 on a high-density display): the one whose span holds the window
// pixel's middle. Outside the frame it is clamped to the frame's edge, and the frame's last
// window column gives x 640, as the driver allows when the mouse is pushed against the right edge.
struct ScreenPixel {
  int x, y;
};
ScreenPixel screen_pixel_at(const FrameLayout& layout, int window_x, int window_y, double pixels_per_x,
                            double pixels_per_y);
