// The player: a span of memory to an output port, one byte per sample-clock period, until the
// span ends or a key waits. A span that starts with a sound header is played from after it.
#pragma once
#include <cstdint>

#include "platform/pc/memory.h"

// The player's working values, in the order it keeps them. The original also saves the
// caller's machine state and runs on a 128-byte stack of its own; neither means anything here.
struct PlayerState {
  uint8_t saved_control;     // port 0x61 at clock_start
  uint8_t mode_flag;         // 0: bytes played unchanged
  uint8_t rate_code;         // in use, 1..255 once settled
  uint16_t start_paragraph;  // S
  uint16_t end_paragraph;    // E: the paragraph of the first address past the span
  uint16_t result;
  uint16_t port_table[4];  // selectors 0..3: the sampling card's ports
  uint16_t output_port;    // the selector until the port is chosen
  uint8_t signature[8];
  FarPointer start;  // the arguments as received
  uint32_t length;
  uint16_t start_offset;  // o, 0..15
  uint16_t rate_argument;
  uint16_t mode_argument;
};

extern PlayerState player;

// Plays `length` bytes from `start` at `rate` (0: the header's, else 132; above 255 refused)
// to the port `selector` names: 0..3 the input card's ports, 4..6 the BIOS's printer ports, 7 up
// the selector itself. Gives 0 when played (to the end or to a key, which is left waiting), 1
// when refused.
uint16_t play_sound(FarPointer start, uint32_t length, uint16_t rate, uint16_t selector, uint16_t mode);
