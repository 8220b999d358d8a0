// The screen: its fixed layout (frame, divider, menu labels, message box), the trace of the
// samples in view, prompts and messages, and the way back to text mode.
#pragma once
#include <cstdint>

#include "platform/pc/memory.h"

constexpr int menu_item_count = 7;
extern const char* const menu_labels[menu_item_count];

void init_screen();
void draw_waveform(FarPointer sample_area);
void plot_sample(int16_t x, uint8_t sample);
void draw_menu_label(int16_t item);
void prompt_line(const char* prompt, char* reply, uint16_t capacity);
void show_message(const char* text);
uint16_t restore_screen();
