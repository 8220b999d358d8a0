// The play command: the span between the marks through the first printer port's converter.
#pragma once

#include "viewer/program_state.h"

void play_command(ProgramState& state);
