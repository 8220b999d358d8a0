/*
 * Turns the view position into sample offsets by one rule for drawing and clicks.
 */
#include "viewer/view_state.h"

#include "viewer/sample_buffer.h"

ViewState view;

uint32_t window_start(const ViewState& v) {
  return uint32_t(v.block) * block_bytes + uint32_t(v.section) * section_bytes;
}

// Block 1, section 0 at step 100: column 50 gives 64000 + 5000 = 69000.
uint32_t mark_offset_of_column(const ViewState& v, int16_t x) { return window_start(v) + uint32_t(x) * v.column_step; }
