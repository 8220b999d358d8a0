// The sampling input's signal from 48 kHz capture frames: the level at any virtual time, read a
// fixed distance behind the newest frame and low-passed below half the rate the reads come at.
// Models no input gain, no clipping of the converter before it, no noise.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int capture_ring_frames = 32768;
// The low-pass's weights at the rate of the moment: rows of taps, one for each step of phase.
constexpr int capture_weight_floats = 8192;
constexpr int capture_weight_rows = 128;

// How the frames come in: a period's worth at a time, taken by the host up to `late_frames` after
// they came (a host that looks for them now and then rather than being handed them at once), with
// the reads running up to `ahead_frames` past the virtual time at which the host took them.
struct CaptureDelivery {
  uint32_t period_frames;
  uint32_t ahead_frames;
  uint32_t late_frames;
};
// A capture thread that hands each 10 ms period over as it comes, to a host taking it at once.
constexpr CaptureDelivery capture_in_10_ms_periods{480, 0, 0};

struct CaptureSampler {
  float frames[capture_ring_frames];  // frame n at n % capture_ring_frames
  uint64_t frames_written;
  bool anchored;              // the first frames have come and fixed where the reads fall
  int64_t read_offset_units;  // frame position of tick t, in 1/715,909 frame: t * 2,400 + this
  uint64_t last_read_ticks;   // 0 before the first read
  double read_period_ticks;   // the spacing of recent reads, smoothed
  // How far the reads stay behind the newest frame, and the lags at which frames come in that
  // tell of a drifted clock or a late period rather than the delivery's own unevenness.
  int64_t latency_frames, shortest_lag_frames, longest_lag_frames;
  // The low-pass's weights for reads `weights_period_clocks` timer clocks apart (0: none yet): for
  // each of `weight_phases` + 1 phases between two frames, a row of `weight_taps` (a whole
  // number of vectors, the last ones 0), and the row's sum.
  uint32_t weights_period_clocks;
  int weight_reach, weight_taps, weight_phases;
  float weights[capture_weight_floats];
  double weight_sums[capture_weight_rows];
};

void capture_sampler_reset(CaptureSampler& sampler, CaptureDelivery delivery);

// `count` frames that had come in by virtual time `now_ticks`, oldest first.
void capture_sampler_push(CaptureSampler& sampler, const int16_t* frames, size_t count, uint64_t now_ticks);

// From `now_ticks` on, the reads run from the first frame that came, as far behind the newest as
// the frames that came before: for a host that held the machine until the capture had filled
// that much, so that a recording starts with the capture's first frame, not with silence.
void capture_sampler_start_at_first_frame(CaptureSampler& sampler, uint64_t now_ticks);

// The input's level at `at_ticks` (not before the last read), 0..255 centred on 0x80; 0x80 until
// the first frames have come.
uint8_t capture_sampler_level(CaptureSampler& sampler, uint64_t at_ticks);
