// Renders what the program shows after a list of inputs, on the scripted host, as a PNG: the
// picture the desktop window must show for the same inputs. Inputs fire 100 ms apart:
//   key:NAME      Esc Enter Backspace Tab F1..F10 PgUp PgDn Home End Up Down Left Right Ins Del
//   ctrl:KEY      a US key held with Ctrl, by its character, as the BIOS codes it (Ctrl-B is 2,
//                 Ctrl-2 0 and then 3, Ctrl-1 nothing)
//   text:TEXT     one key per byte, bytes beyond ASCII with scan code 0
//   click:X,Y,B   buttons word B pressed at screen pixel (X, Y), released 20 ms later
// After the last input the console's break ends the run and the screen is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/scan_codes.h"
#include "viewer/command_loop.h"

namespace {

const char* png_path;

struct NamedKey {
  const char* name;
  uint8_t scan_code, character;
};
constexpr NamedKey named_keys[] = {
    {"Esc", scan_esc, 27},       {"Enter", scan_enter, 13}, {"Backspace", scan_backspace, 8},
    {"Tab", scan_tab, 9},        {"F1", scan_f1, 0},        {"F2", scan_f1 + 1, 0},
    {"F3", scan_f1 + 2, 0},      {"F4", scan_f1 + 3, 0},    {"F5", scan_f1 + 4, 0},
    {"F6", scan_f1 + 5, 0},      {"F7", scan_f1 + 6, 0},    {"F8", scan_f1 + 7, 0},
    {"F9", scan_f1 + 8, 0},      {"F10", scan_f1 + 9, 0},   {"PgUp", scan_page_up, 0},
    {"PgDn", scan_page_down, 0}, {"Home", scan_home, 0},    {"End", scan_end, 0},
    {"Up", scan_up, 0},          {"Down", scan_down, 0},    {"Left", scan_left, 0},
    {"Right", scan_right, 0},    {"Ins", scan_insert, 0},   {"Del", scan_delete, 0},
};

void write_screen() {
  if (!script_write_screen_png(png_path)) std::fprintf(stderr, "render_script: cannot write %s\n", png_path);
}

[[noreturn]] void usage(const char* input) {
  std::fprintf(stderr, "render_script: cannot read the input \"%s\"\n", input);
  std::exit(2);
}

void schedule(uint64_t at, const char* input) {
  if (std::strncmp(input, "key:", 4) == 0) {
    for (const NamedKey& key : named_keys) {
      if (std::strcmp(input + 4, key.name) == 0) return script_key(at, key.scan_code, key.character);
    }
  } else if (std::strncmp(input, "ctrl:", 5) == 0 && input[5] && !input[6]) {
    uint16_t word = bios_key_word(scan_code_of_character(uint8_t(input[5])), KeyShift::ctrl, false);
    if (word != 0) script_key(at, uint8_t(word >> 8), uint8_t(word));
    return;
  } else if (std::strncmp(input, "text:", 5) == 0) {
    for (const char* c = input + 5; *c; ++c, at += ms(1)) {
      uint8_t character = uint8_t(*c);
      script_key(at, character < 0x80 ? scan_code_of_character(character) : 0, character);
    }
    return;
  } else {
    int x, y, buttons;
    if (std::sscanf(input, "click:%d,%d,%d", &x, &y, &buttons) == 3) {
      script_mouse(at, x, y, uint16_t(buttons));
      script_mouse(at + ms(20), x, y, 0);
      return;
    }
  }
  usage(input);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_script OUT.png [INPUT...]\n");
    return 2;
  }
  png_path = argv[1];
  script_start();
  uint64_t at = ms(100);
  for (int i = 2; i < argc; ++i, at += ms(100)) schedule(at, argv[i]);
  script_break(at);
  std::atexit(write_screen);
  return run_sampler();
}
