// The printer-port converter's step signal rendered at 48 kHz: each write is a band-limited step
// placed at its exact virtual time, then a 10 Hz one-pole high-pass stands in for the amplifier's
// coupling capacitor. Models no output filter or speaker beyond that.
#pragma once
#include <cstdint>
#include <vector>

// Half the band-limited step's length: a step is heard this many frames after its write.
constexpr int step_half_frames = 32;
constexpr int step_frames = 2 * step_half_frames;

struct StepRenderer {
  // Frame n at n % step_frames: the rise of the steps so far in the frames not yet handed out,
  // which a step reaches all of.
  float pending[step_frames];
  uint64_t next_frame;  // the first frame not yet handed out
  double coupled;       // the high-pass output of the frame before next_frame
  uint8_t level;        // the converter's level after the last write
};

// Starts silent at virtual time `now_ticks` with the converter at `level`.
void step_renderer_reset(StepRenderer& renderer, uint64_t now_ticks, uint8_t level);

// Hands out every frame that the writes so far have settled up to `now_ticks`, appended to `out`.
void step_renderer_render(StepRenderer& renderer, uint64_t now_ticks, std::vector<int16_t>& out);

// A write of `value` at `at_ticks` (not before the last one): renders up to it, then places the step.
void step_renderer_write(StepRenderer& renderer, uint64_t at_ticks, uint8_t value, std::vector<int16_t>& out);
