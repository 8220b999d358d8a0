// The marks as the desktop shows them over the waveform: a line at each mark and the span that
// plays shaded, in the visible window's columns. Drawn by the host over the presented frame,
// never into the framebuffer. Reads the marks from the status line on the emulated screen, which
// shows them as the program moves them, a drag included.
#pragma once
#include <cstdint>

// The rows of the emulated screen the waveform is drawn in, which the layer covers.
constexpr int marks_layer_top_y = 20;
constexpr int marks_layer_bottom_y = 299;

// Columns are borders between the waveform's columns, 0 to 640: a mark lies at the border before
// the first column whose sample is at or past it. -1 for a mark outside the visible window.
struct MarksLayer {
  bool shown;  // false while the screen shows no status line to read
  int left_border, right_border;
  int span_first, span_end;  // the columns whose samples a play plays: [first, end), empty if first >= end
  bool operator==(const MarksLayer&) const = default;
};

// The layer of marks `left` and `right` over the window that starts at sample `window_start` and
// steps `column_step` samples a column.
MarksLayer marks_layer_of(uint32_t left, uint32_t right, uint32_t window_start, uint16_t column_step);

// The layer the screen calls for now: the marks, block and section read back from the status line
// drawn in the framebuffer, and the column step from the program's view. Not shown without a status line.
MarksLayer desktop_marks_layer_now();
