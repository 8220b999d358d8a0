// Paging and zooming, carried out on the view by the command loop.
#pragma once
#include <cstdint>

#include "viewer/view_state.h"

void scroll_left(ViewState& v);
void scroll_right(ViewState& v);
// Zoomed: back to the whole block. Whole-block: into the section that holds the left mark.
void toggle_zoom(ViewState& v, uint32_t left_mark);
