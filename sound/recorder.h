// The recorder: calibrates the sampling input to centre 0x80, writes a sound header at the start
// of a span and fills the rest with one corrected input byte per sample-clock period, until a key
// waits or the span is full.
#pragma once
#include <cstdint>

#include "platform/pc/memory.h"

// The recorder's working values, in the order it keeps them. The original also saves the
// caller's machine state and runs on a 128-byte stack of its own; neither means anything here.
struct RecorderState {
  uint8_t rate_code;         // in use, 1..255
  uint16_t start_paragraph;  // S
  uint16_t last_paragraph;   // E - 1: recording stops on reaching it
  uint8_t average;           // of the calibration samples
  int16_t correction;        // 128 - average
  uint16_t start_offset;     // o, 0..15
  uint32_t result;
  uint16_t port_table[4];  // selectors 0..3
  uint16_t input_port;     // the selector until the port is chosen
  uint16_t control_port;
  FarPointer start;  // the arguments as received
  uint32_t length;
  uint16_t rate_argument;
  uint8_t saved_control;  // port 0x61 at clock_start
};

extern RecorderState recorder;

// Measures the input's average over 256 samples and sets the correction that moves it to 0x80.
// Starts the sample clock, which goes on running for the recording.
void calibrate_input();

// Records into `length` bytes from `start` at `rate` (0: 132; above 255 refused) from the port
// `selector` names: 0..3 the card's ports, which are also its control port; 4 up the selector
// itself, with the control port 2 below it. Gives the bytes filled, header included, in whole
// paragraphs from the start's; 0 when refused, with nothing written and no port touched. A key
// that ended the recording is left waiting.
uint32_t record_sound(FarPointer start, uint32_t length, uint16_t rate, uint16_t selector);
