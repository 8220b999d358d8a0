// The text the emulated screen shows, read back from its pixels for the page's live region and
// marks: the status line (row 1) and the message box's line (row 26, with any rows a long name
// wrapped onto). Reads the framebuffer only; the program draws exactly as it would without it.
#pragma once
#include <cstddef>

// The text of `row` (1..30) as UTF-8, its trailing blanks dropped: each 8x16 cell whose pixels
// match a glyph of the font exactly is that character, any other cell is '?'.
void web_screen_text_row(int row, char* text, size_t capacity);
