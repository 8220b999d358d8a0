// The icon that the window shows in task bars and switchers: the application's own, at 48 pixels
// for a task bar and 256 for a switcher, so that neither is a scaled copy of the other.
#pragma once
#include <SDL.h>

#include <cstdint>

constexpr int window_icon_small = 48;
constexpr int window_icon_large = 256;
// Straight-alpha RGBA bytes, row by row (made by scripts/make-icons.sh).
extern const uint8_t window_icon_48_rgba[window_icon_small * window_icon_small * 4];
extern const uint8_t window_icon_256_rgba[window_icon_large * window_icon_large * 4];

// Best effort: a window without its icon still works.
void desktop_window_icon_set(SDL_Window* window);
