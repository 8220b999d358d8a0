// The desktop host: the emulated PC in a window on a real-time clock. Virtual time is held to
// wall time slice by slice, so the program's busy polls cost almost no CPU. Models no display
// modes other than the 640x480 screen.
#pragma once

#include "platform/host/desktop/desktop_scale.h"

// What the command line asks of the host.
struct DesktopHostOptions {
  const char* file_to_load;         // typed at the load prompt once the program runs; nullptr for none
  bool fullscreen;                  // the window opens fullscreen
  bool smooth_output;               // the sound without the converter's steps (the output filter)
  int takes_recovered;              // takes cut short by an earlier run and kept at this start
  const char* last_take_recovered;  // the file the last of them is kept as
  ScaleRule scale;                  // the frame fills the window, or keeps whole factors
  bool show_marks;                  // the marks drawn over the waveform
};

// Before the program runs: a mouse fitted, the break on the signals that would end the program,
// SIGPIPE and SIGXFSZ ignored, sound open, the clock started, every take kept on disk as it is
// recorded.
void desktop_host_start(const DesktopHostOptions& options);

// Every window event that waits goes to the program now, none held back: for a take's start.
void desktop_host_take_input_now();
