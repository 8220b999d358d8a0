/*
 * Answers reads of the sampling input from the signal chosen last. Each setter switches the kind
 * and fills the fields that kind uses, leaving the others stale but unread. Reading changes no
 * state, so a given time yields the same level however often it is asked for.
 */
#include "platform/host/scripted/scripted_input.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "platform/host/host.h"
#include "platform/pc/machine.h"

namespace {

struct ScriptedInput {
  enum Kind { disconnected, constant, tone, samples } kind;
  uint8_t level;  // the constant, or the tone's centre
  uint8_t amplitude;
  uint32_t frequency_hz;
  std::vector<uint8_t> bytes;
  uint64_t from;
  uint64_t ticks_per_sample;
} input;

}  // namespace

void script_input_disconnected() { input.kind = ScriptedInput::disconnected; }

void script_input_constant(uint8_t level) {
  input.kind = ScriptedInput::constant;
  input.level = level;
}

void script_input_tone(uint32_t frequency_hz, uint8_t centre, uint8_t amplitude) {
  input.kind = ScriptedInput::tone;
  input.frequency_hz = frequency_hz;
  input.level = centre;
  input.amplitude = amplitude;
}

bool script_input_file(const char* path, uint64_t from, uint64_t ticks_per_sample) {
  std::ifstream file(path, std::ios::binary);
  // Tested before anything is stored, so a failure keeps the previous signal; a zero interval
  // would later be a divisor.
  if (!file || ticks_per_sample == 0) return false;
  input.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  input.kind = ScriptedInput::samples;
  input.from = from;
  input.ticks_per_sample = ticks_per_sample;
  return true;
}

int host_sampling_input(uint64_t at_ticks) {
  switch (input.kind) {
    case ScriptedInput::disconnected:
      return -1;
    case ScriptedInput::constant:
      return input.level;
    case ScriptedInput::tone: {
      // The phase in whole cycles is dropped first, so the sine keeps its precision late in a run.
      uint64_t cycle_ticks = uint64_t(input.frequency_hz) * (at_ticks % oscillator_hz);
      // Whole seconds can be dropped because the frequency is a whole number of hertz. A quarter
      // of the way through a cycle the phase is 0.25 and the sine 1.
      double phase = double(cycle_ticks % oscillator_hz) / double(oscillator_hz);
      double value = input.level + input.amplitude * std::sin(2 * std::numbers::pi * phase);
      // Clips rather than wraps: centre 128 with amplitude 200 peaks at 328, which reads as 255.
      return int(std::lround(std::fmin(std::fmax(value, 0.0), 255.0)));
    }
    case ScriptedInput::samples: {
      // Also keeps the unsigned subtraction below from wrapping.
      if (at_ticks < input.from) return 0x80;
      // Each byte is held for its whole interval: with `from` 100 and 10 ticks per sample, times
      // 110 to 119 read bytes[1].
      uint64_t index = (at_ticks - input.from) / input.ticks_per_sample;
      return index < input.bytes.size() ? input.bytes[index] : 0x80;
    }
  }
  return -1;
}
