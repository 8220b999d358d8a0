// The icon that the window shows in task bars and switchers: the application's own, at 48 pixels.
#pragma once
#include <SDL.h>

#include <cstdint>

constexpr int window_icon_size = 48;
// Straight-alpha RGBA bytes, row by row (made by scripts/make-icons.sh).
extern const uint8_t window_icon_rgba[window_icon_size * window_icon_size * 4];

// Best effort: a window without its icon still works.
void desktop_window_icon_set(SDL_Window* window);
