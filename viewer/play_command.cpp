#include "viewer/play_command.h"

// The sound driver's player is not in yet: nothing is played.
void play_command(ProgramState& state) { (void)state; }
