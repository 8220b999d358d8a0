#include "platform/host/desktop/desktop_window_icon.h"

void desktop_window_icon_set(SDL_Window* window) {
  // SDL only reads the pixels while it sets the icon, so they may stay const.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(window_icon_rgba), window_icon_size, window_icon_size, 32,
                                         window_icon_size * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
