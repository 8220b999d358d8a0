// What the desktop host knows of the program's state, and nothing more: the load prompt's line, to
// type a name at it as a user would, and the view, for the marks drawn over the waveform. The
// program keeps both (viewer/); app/desktop_program_state.cpp answers for it.
#pragma once
#include <cstddef>
#include <cstdint>

// The bytes the load prompt's line holds, its terminating NUL among them.
constexpr size_t load_prompt_line_bytes = 260;

// The samples one column of the waveform steps; 0 before the program has drawn a view.
uint16_t desktop_program_column_step();

// The first sample of the window that `block` and `section`, as the status line shows them, put on
// screen in the view the program draws.
uint32_t desktop_program_window_start(int block, int section);
