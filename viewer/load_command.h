// The load command: a sound file into the sample buffer, header slot first, silence where the
// file ends, its byte 9 as the rate code, and the view back to the start.
#pragma once

#include "viewer/program_state.h"

void load_command(ProgramState& state);
