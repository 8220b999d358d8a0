// Everything the command loop owns for the whole run, handed to the load, play and record
// commands for the length of one call.
#pragma once
#include <cstdint>

#include "viewer/sample_buffer.h"

constexpr uint16_t default_rate_code = 132;
constexpr uint16_t file_name_capacity = 260;
constexpr uint16_t rate_line_capacity = 10;
constexpr uint16_t message_capacity = 80;

struct ProgramState {
  SampleBuffer buffer;
  uint32_t left_mark;
  uint32_t right_mark;
  uint16_t rate_code;
  uint16_t file_handle;
  char file_name_line[file_name_capacity];
  char rate_line[rate_line_capacity];
  char message[message_capacity];
};

extern ProgramState program;
