// The web host: the emulated PC in a browser page. Virtual time is held to the page's clock
// slice by slice, and the host gives the page back control whenever it runs ahead (and at least
// once a display frame), so the page stays responsive and the program's polls cost little CPU;
// while the program only waits for input, until input comes, so that waiting costs nothing.
#pragma once

// Before the program runs: a mouse fitted, the clock started.
void web_host_start();
