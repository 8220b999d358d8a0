/*
 * Serves key tests, key reads and line input from the keyboard buffer. Each of these goes through
 * console_call, which spends emulated time and ends the program if a break is pending and not
 * held. A break is recorded with its status and queued as a key word, so it takes effect at the
 * next such call.
 */
#include "platform/dos/dos_console.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos/graphics.h"
#include "platform/host/host.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/machine.h"

namespace {

constexpr uint8_t character_backspace = 8;
constexpr uint8_t character_enter = 13;
constexpr uint8_t character_escape = 27;

struct DosConsole {
  bool break_pending;
  int break_status;
  bool break_held;
  bool input_ended;
  bool scan_code_pending;  // the second half of an extended key
  uint8_t pending_scan_code;
} console;

// Every console call costs time and is where a pending break ends the program.
void console_call() {
  machine_spend_polling(machine.costs.dos_call_ticks);
  if (console.break_pending && !console.break_held) exit_program(int16_t(console.break_status));
}

}  // namespace

void dos_console_reset() { console = {}; }

void console_break(int exit_status) {
  if (!console.break_pending) console.break_status = exit_status;
  console.break_pending = true;
  keyboard_buffer_push(0, 0);
}

void console_hold_break(bool held) { console.break_held = held; }

void console_end_of_input() { console.input_ended = true; }

uint8_t key_waiting() {
  console_call();
  return console.scan_code_pending || !keyboard_buffer_empty() ? 0xFF : 0;
}

uint8_t read_key() {
  console_call();
  if (console.scan_code_pending) {
    console.scan_code_pending = false;
    return console.pending_scan_code;
  }
  uint16_t key_word;
  while (!keyboard_buffer_pop(key_word)) console_call();
  uint8_t character = uint8_t(key_word);
  // A zero low byte marks an extended key: the word 0x3B00 gives 0 now and 0x3B on the next call.
  if (character == 0) {
    console.scan_code_pending = true;
    console.pending_scan_code = uint8_t(key_word >> 8);
  }
  return character;
}

void read_line(char* buffer, uint16_t capacity) {
  char line[256 * 2];
  size_t length = 0, limit = capacity ? capacity - 1u : 0u;
  // Capacities 0 and 1 both give a limit of 0; 600 gives 599, cut to 511 so that the local line
  // cannot overflow.
  if (limit > sizeof line - 1) limit = sizeof line - 1;
  for (;;) {
    console_call();
    if (console.input_ended) return;
    uint16_t key_word;
    // Going round again through console_call lets time pass and a break be noticed while no key
    // waits.
    if (!keyboard_buffer_pop(key_word)) continue;
    uint8_t character = uint8_t(key_word);
    if (character == character_enter) break;
    if (character == character_backspace) {
      if (length > 0) {
        --length;
        echo_backspace();
      }
    } else if (character == character_escape) {
      for (; length > 0; --length) echo_backspace();
    } else if (character >= 0x20 && character != 0x7F && length < limit) {
      line[length++] = char(character);
      echo_character(character);
    }
  }
  if (capacity == 0) return;
  std::memcpy(buffer, line, length);
  buffer[length] = '\0';
}

void exit_program(int16_t code) {
  host_shutdown();
  // std::exit runs the atexit hooks, such as the one that abandons half-written files; a code of
  // -1 becomes 255.
  std::exit(code & 0xFF);
}
