// The record command: a new sound from the sampling input into the buffer and into a file.
#pragma once

#include "viewer/program_state.h"

void record_command(ProgramState& state);
