// The desktop host's window: shows the framebuffer scaled to fill the window with its 4:3 shape
// kept (or at whole factors only), letterboxed, with the marks' layer over it, and maps window
// positions back to screen pixels. Knows nothing of input or pacing; the caller decides when a
// frame is due.
#pragma once
#include <cstdint>

#include "platform/host/desktop/desktop_scale.h"

// How the frame is scaled, and whether the marks are drawn over it; before the window opens.
void desktop_video_set_comforts(ScaleRule scale, bool show_marks);

// Opens the window, sized by the largest whole factor that fits the display. False when no
// window can be had; SDL_GetError() then says why.
bool desktop_video_open();
void desktop_video_close();
bool desktop_video_is_open();

// Whether a frame waits to be shown: the window needs drawing, or the framebuffer changed and the
// program has paused its drawing (`drawing_paused`: it waits for input or runs the sound driver)
// or has drawn for long without a pause.
bool desktop_video_frame_pending(bool drawing_paused);

// Shows what of the framebuffer differs from the window (all of it when the window needs it) if a
// frame is pending and the display's frame time has passed since the last one: a screen drawn
// again as it was is not presented again. `wall_ns` is the host's monotonic clock.
void desktop_video_present_if_due(uint64_t wall_ns, bool drawing_paused);

// The window was exposed or resized: draw it again at the next chance.
void desktop_video_invalidate();

void desktop_video_toggle_fullscreen();

// Sets the window's title (UTF-8) when it differs; nothing without a window.
void desktop_video_set_title(const char* title);

// The system pointer follows the mouse driver's show/hide state.
void desktop_video_show_pointer(bool visible);

// The screen pixel drawn under a window position, by screen_pixel_at.
ScreenPixel desktop_video_screen_pixel(int window_x, int window_y);
