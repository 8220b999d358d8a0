// The program's state as the desktop host sees it (platform/host/desktop/desktop_program_state.h),
// read from the viewer's own records.
#include "platform/host/desktop/desktop_program_state.h"

#include "viewer/program_state.h"
#include "viewer/view_state.h"

static_assert(load_prompt_line_bytes == file_name_capacity, "the host knows the load prompt's line as it is");

uint16_t desktop_program_column_step() { return view.column_step; }

uint32_t desktop_program_window_start(int block, int section) {
  return window_start(ViewState{view.zoom, view.column_step, int16_t(block), int16_t(section)});
}
