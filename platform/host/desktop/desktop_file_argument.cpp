/*
 * Types a name into the BIOS keyboard buffer across slices, keeping its place in shared state so
 * each call resumes at the first key not yet stored.
 */
#include "platform/host/desktop/desktop_file_argument.h"

#include <cstring>

#include "platform/host/desktop/desktop_input.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/scan_codes.h"

namespace {

constexpr uint8_t scan_f4 = scan_f1 + 3;
constexpr uint8_t character_enter = 13;

// Keys of the sequence: 0 is F4, 1..length the name's bytes, length + 1 the Enter that ends it.
struct FileArgument {
  const char* name;
  size_t length;
  size_t next_key;
} argument;

bool push_key(size_t key) {
  if (key == 0) return keyboard_buffer_push(scan_f4, 0);
  // For "AB" keys 1 and 2 give 'A' and 'B', and key 3 falls through to Enter.
  if (key <= argument.length) return desktop_input_type_character(uint8_t(argument.name[key - 1]));
  return keyboard_buffer_push(scan_enter, character_enter);
}

}  // namespace

void desktop_file_argument_begin(const char* name) { argument = {name, name ? std::strlen(name) : 0, 0}; }

void desktop_file_argument_type() {
  if (!argument.name) return;
  while (argument.next_key <= argument.length + 1 && push_key(argument.next_key)) ++argument.next_key;
  // A refused key leaves the name set, so the next call tries that same key again.
  if (argument.next_key > argument.length + 1) argument.name = nullptr;
}

bool desktop_file_argument_typing() { return argument.name != nullptr; }
