// What the desktop host knows of the program's state, to type a name at its load prompt as a user
// would: the bytes the prompt's line holds, its terminating NUL among them. The program keeps the
// line (viewer/program_state.h), and app/ checks that the two agree.
#pragma once
#include <cstddef>

constexpr size_t load_prompt_line_bytes = 260;
