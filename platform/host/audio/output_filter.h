// The listener's choice of a smooth sound: a reconstruction low-pass at 48 kHz that follows the
// converter's sample rate and takes out the images of its steps above half that rate. Models no
// filter of the original, which played the steps as they were.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/printer_dac.h"

// Enough for the slowest rate, 1,193,182 / 257 Hz, whose transition band is narrowest.
constexpr int output_filter_max_taps = 560;

struct OutputFilter {
  uint64_t last_write_ticks;  // 0: no write seen yet
  uint64_t period_ticks;      // the sample period the kernel is made for; 0: none yet
  int taps;                   // 0: frames pass unchanged (no images below what 48 kHz holds)
  float kernel[output_filter_max_taps];
  // The last `taps` frames, oldest first from `head`, kept twice over so that they lie in one run.
  float history[2 * output_filter_max_taps];
  int head;
};

// Passing frames through unchanged until the first sample period is seen.
void output_filter_reset(OutputFilter& filter);

// Follows the sample period of the converter's `writes` (in order, later than any before).
void output_filter_follow(OutputFilter& filter, const std::vector<DacWrite>& writes);

// Filters 48 kHz `frames` in place, each delayed by half the kernel.
void output_filter_run(OutputFilter& filter, std::vector<int16_t>& frames);
