#include "platform/host/desktop/desktop_window_icon.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

// _NET_WM_ICON's layout: for each size its width, its height, then its pixels as ARGB, each of
// these a 32-bit value that Xlib takes in a long.
void append_icon(std::vector<long>& property, int size, const uint8_t* rgba) {
  property.push_back(size);
  property.push_back(size);
  for (int i = 0; i < size * size; ++i, rgba += 4) {
    property.push_back(long(uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2]));
  }
}

}  // namespace

void desktop_window_icon_set(SDL_Window* window) {
  // SDL only reads the pixels while it sets the icon, so they may stay const.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(window_icon_256_rgba), window_icon_large,
                                         window_icon_large, 32, window_icon_large * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  // SDL gives X one size; the window manager picks the one nearest its need from several.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  std::vector<long> property;
  append_icon(property, window_icon_small, window_icon_48_rgba);
  append_icon(property, window_icon_large, window_icon_256_rgba);
  Display* display = info.info.x11.display;
  XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(property.data()), int(property.size()));
  XFlush(display);
}
