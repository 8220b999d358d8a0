// The DOS console over the BIOS keyboard buffer: key test, key read without echo, buffered
// line input echoed on the graphics screen, the break key, and the end of the program.
#pragma once
#include <cstdint>

// Exit status of a program ended by the console's break (Ctrl-C, Ctrl-Break, closed window):
// 128 + SIGINT, as a shell reports a program its interrupt ended.
constexpr int break_exit_status = 130;

uint8_t key_waiting();  // nonzero while a keystroke waits; takes nothing
uint8_t read_key();     // waits; an extended key gives 0, then its scan code on the next call

// One line ended by Enter, echoed and editable (Backspace, Esc), stored without its end and
// NUL-terminated, at most capacity - 1 characters. At the end of console input the buffer is
// left as it was.
void read_line(char* buffer, uint16_t capacity);

// Ends the program with the code's low 8 bits as its exit status.
[[noreturn]] void exit_program(int16_t code);

// While the break is held, a break does not end the program: its key word is read like any
// key, and the program ends at the first console call after the hold is lifted. The record
// command holds it so that a recording stopped by a break is still written to its file.
void console_hold_break(bool held);

// The host's side. A break stores the Ctrl-Break word in the keyboard buffer, as the BIOS does,
// and ends the program at the next console call with `exit_status`: the first break's, when
// several come before the end.
void console_break(int exit_status = break_exit_status);
void console_end_of_input();

// No break pending, input not ended.
void dos_console_reset();
