// The web host's screen: the framebuffer turned into RGBA pixels for the page's canvas, which
// the page scales, and the text it shows told to the page. Knows nothing of input or pacing; the
// caller decides when a frame is due.
#pragma once
#include <cstdint>

void web_video_open();
void web_video_close();
bool web_video_is_open();

// Whether a frame waits to be shown.
bool web_video_frame_pending();

// Shows the framebuffer if it changed and a display frame has passed since the last one.
// `wall_ns` is the page's clock.
void web_video_present_if_due(uint64_t wall_ns);
