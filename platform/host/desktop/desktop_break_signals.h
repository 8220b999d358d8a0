// Signals that would end the program are the console's break, which the host takes at its next
// slice, so that a recording under way is saved before the program ends.
#pragma once

// Catches every such signal that is still at its default, from now on and in every thread; one
// ignored or handled when the program starts (under nohup, a profiler's) is left so. SIGPIPE and
// SIGXFSZ are ignored.
void desktop_break_signals_catch();
// From now on `wake` is called, from a thread of its own, after each break signal that finds none
// waiting to be taken, and at once for one that came before. Until then the process has no second
// thread, which made the window system's start slower.
void desktop_break_signals_wake(void (*wake)());

// A break signal came that is not yet taken (one before the window opened woke nothing).
bool desktop_break_signal_waiting();
// The number of the first break signal since the last call; 0 when none came.
int desktop_break_signal_take();
