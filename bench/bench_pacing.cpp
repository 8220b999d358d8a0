// Pacing accuracy of the player with the default access costs: the measured sample rate against
// the nominal 1,193,182 / (257 - r), and the real CPU time one virtual second of playback takes
// on the scripted host.
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/printer_dac.h"
#include "sound/player.h"

namespace {

constexpr FarPointer span_start = {0x1000, 0};
constexpr uint32_t span_bytes = 64000;
constexpr double timer_hz = double(oscillator_hz) / double(ticks_per_timer_clock);

// CPU time of the whole process, so time spent asleep or in other programs does not count.
double cpu_seconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Playback {
  double mean_period_ticks;
  double virtual_seconds;
  double cpu_seconds;
};

// Plays the span once from a fresh script start. At rate code 132 a sample lasts 257 - 132 = 125
// timer clocks, so 64000 of them take about 6.7 virtual seconds.
Playback play_at(uint16_t rate_code) {
  script_start();
  for (uint32_t i = 0; i < span_bytes; ++i) memory_write8(far_linear(span_start) + i, uint8_t(i));
  // Both clocks are read after the memory is filled, so the setup is not measured.
  uint64_t before_ticks = machine.now_ticks;
  double before_cpu = cpu_seconds();
  play_sound(span_start, span_bytes, rate_code, 4, 0);
  Playback result;
  result.cpu_seconds = cpu_seconds() - before_cpu;
  result.virtual_seconds = double(machine.now_ticks - before_ticks) / double(oscillator_hz);
  const std::vector<DacWrite>& writes = dac_writes();
  // n writes have n - 1 periods between them. Measuring from first to last write leaves out what
  // play_sound spends before and after them.
  result.mean_period_ticks = double(writes.back().at_ticks - writes.front().at_ticks) / double(writes.size() - 1);
  return result;
}

}  // namespace

int main() {
  std::printf("%-6s %12s %12s %9s %14s\n", "rate", "nominal Hz", "measured Hz", "error %", "period clocks");
  // Periods of 256, 125, 57 and 2 timer clocks, from the longest to the shortest.
  for (uint16_t rate_code : {1, 132, 200, 255}) {
    Playback p = play_at(rate_code);
    double nominal_hz = timer_hz / double(257 - rate_code);
    double measured_hz = double(oscillator_hz) / p.mean_period_ticks;
    // A positive error means playback runs faster than nominal.
    std::printf("%-6u %12.1f %12.1f %+9.3f %14.3f\n", rate_code, nominal_hz, measured_hz,
                100.0 * (measured_hz - nominal_hz) / nominal_hz, p.mean_period_ticks / double(ticks_per_timer_clock));
  }
  Playback p = play_at(132);
  std::printf("CPU per virtual second of playback at rate 132: %.1f ms (%.2f virtual s in %.3f s CPU)\n",
              1000.0 * p.cpu_seconds / p.virtual_seconds, p.virtual_seconds, p.cpu_seconds);
  return 0;
}
