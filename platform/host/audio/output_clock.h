// Virtual time to 48 kHz sound frames, exactly in integers: 48,000 / 14,318,180 = 2,400 / 715,909.
// Frame n falls at tick n * 715,909 / 2,400; nothing here drifts however long the program runs.
#pragma once
#include <cstdint>

constexpr uint32_t sound_rate_hz = 48'000;
constexpr uint64_t frame_units_per_tick = 2'400;     // sound_rate_hz / 20
constexpr uint64_t frame_units_per_frame = 715'909;  // oscillator_hz / 20

// Index of the last frame at or before `ticks`.
constexpr uint64_t frame_at_ticks(uint64_t ticks) { return ticks * frame_units_per_tick / frame_units_per_frame; }

// How far past that frame `ticks` lies, in 1/715,909 of a frame.
constexpr uint64_t frame_phase_at_ticks(uint64_t ticks) { return ticks * frame_units_per_tick % frame_units_per_frame; }
