// The web host's input: the page's key and pointer events into the emulated PC. Keys go into
// the BIOS keyboard buffer as the keyboard interrupt would store them, the pointer and buttons
// into the mouse driver, and the page's break (Ctrl-C, Ctrl-Break) to the console. The page
// forwards only the keys the program uses; the browser keeps its own. Models no shift-state flags.
#pragma once

// Takes every event that waits. A button released in the same batch as its press is held back
// to the next call, so the program's poll sees even the shortest click; so is a key the full
// keyboard buffer has no room for, so that a line typed or pasted at once is taken as it drains.
void web_input_pump();
