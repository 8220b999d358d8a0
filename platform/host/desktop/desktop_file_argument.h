// A file named on the command line or dropped on the window, loaded as a user would load it: F4, the name and Enter go
// into the BIOS keyboard buffer as it drains, so the program's own load command opens the file
// with its own rules and messages. Nothing of it is seen inside the emulated PC but those keys.
#pragma once
#include <cstddef>
#include <cstring>

#include "platform/host/desktop/desktop_program_state.h"

// The longest name the load prompt keeps whole: its line, less the terminating NUL.
constexpr size_t file_argument_longest_bytes = load_prompt_line_bytes - 1;

// Whether the load prompt's line ends up holding exactly the name typed into it. Its line input
// keeps a byte from 0x20 up, DEL (0x7F) excepted, bytes beyond ASCII included; every other byte
// it acts on (Enter ends the line, Backspace and Esc edit it) or drops, and what would follow
// an Enter is taken as commands. A longer name is cut without a word.
// Inline, so that the command line can check a name with nothing of the desktop host linked.
enum class FileArgumentFit { typed_as_is, control_character, too_long };

inline FileArgumentFit desktop_file_argument_fit(const char* name) {
  size_t length = strnlen(name, file_argument_longest_bytes + 1);
  if (length > file_argument_longest_bytes) return FileArgumentFit::too_long;
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F) return FileArgumentFit::control_character;
  }
  return FileArgumentFit::typed_as_is;
}

// Starts typing `name` at the next slices; nullptr types nothing. The name must outlive the run
// and be one that desktop_file_argument_fit finds typed as is.
void desktop_file_argument_begin(const char* name);

// Once per slice: stores the next keys as far as the buffer has room.
void desktop_file_argument_type();

// Keys of a name are still to be stored.
bool desktop_file_argument_typing();
