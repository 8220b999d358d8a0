// The file named on the command line, loaded as a user would load it: F4, the name and Enter go
// into the BIOS keyboard buffer as it drains, so the program's own load command opens the file
// with its own rules and messages. Nothing of it is seen inside the emulated PC but those keys.
#pragma once

// Starts typing `name` at the next slices; nullptr types nothing. The name must outlive the run.
void desktop_file_argument_begin(const char* name);

// Once per slice: stores the next keys as far as the buffer has room.
void desktop_file_argument_type();
