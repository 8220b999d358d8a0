// The least an SDL program does to show a frame as the desktop program shows its own: a window of
// the same size and flags, drawn through its window surface with the framebuffer's acceleration
// off, one full 640x480 frame scaled into it. It then waits for a quit or a break signal. The
// first-frame bench measures its start beside the program's.
#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace {

constexpr int frame_width = 640, frame_height = 480;
constexpr int title_bar_allowance = 48;

volatile std::sig_atomic_t stop_signal = 0;

void on_stop(int) { stop_signal = 1; }

// Sixteen bars of colour from a 640x480 frame of palette indices, scaled as the program scales
// its own: each frame row built once into a row of pixels, copied to the window rows it covers.
void paint(SDL_Surface* surface) {
  uint32_t colours[16];
  for (int index = 0; index < 16; ++index) {
    colours[index] = SDL_MapRGB(surface->format, uint8_t(index * 16), uint8_t(255 - index * 16), 0xA8);
  }
  static uint32_t row_pixels[8192];
  int width = std::min(surface->w, 8192);
  SDL_LockSurface(surface);
  int built_row = -1;
  for (int y = 0; y < surface->h; ++y) {
    int frame_row = y * frame_height / surface->h;
    if (frame_row != built_row) {
      for (int x = 0; x < width; ++x) row_pixels[x] = colours[(x * frame_width / width + frame_row) / 40 % 16];
      built_row = frame_row;
    }
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch, row_pixels, size_t(width) * 4);
  }
  SDL_UnlockSurface(surface);
}

}  // namespace

int main(int, char**) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGINT, on_stop);
  std::signal(SIGTERM, on_stop);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Rect usable{0, 0, frame_width, frame_height + title_bar_allowance};
  SDL_GetDisplayUsableBounds(0, &usable);
  int factor = std::max(1, std::min(usable.w / frame_width, (usable.h - title_bar_allowance) / frame_height));
  SDL_Window* window =
      SDL_CreateWindow("first_frame_peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame_width * factor,
                       frame_height * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) return 1;
  paint(surface);
  SDL_UpdateWindowSurface(window);
  while (!stop_signal) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 50) && event.type == SDL_QUIT) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
