#include "viewer/record_command.h"

// The sound driver's recorder is not in yet: nothing is recorded.
void record_command(ProgramState& state) { (void)state; }
