#include "platform/pc/timer_channel2.h"

#include "platform/pc/machine.h"

namespace {

enum Access : uint8_t { access_latch = 0, access_low = 1, access_high = 2, access_low_high = 3 };

struct TimerChannel2 {
  uint8_t mode;
  uint8_t access;
  bool write_high_next;  // low-then-high access: the next byte written is the high byte
  bool read_high_next;
  uint8_t low_written;  // the low byte, kept until its high byte arrives
  uint16_t reload;      // the count last written; 0 stands for 65536
  bool armed;           // a count has been written since the control word
  bool gate;
  // From input clock `base_clock` on, the count is `base_value`, lowered at every clock while
  // counting. A count written waits for `load_clock`, the input clock after the write.
  uint64_t base_clock;
  uint16_t base_value;
  bool load_pending;
  uint64_t load_clock;
} timer;

uint64_t clock_now() { return machine.now_ticks / ticks_per_timer_clock; }

bool counting() { return timer.armed && timer.gate; }

// A mode 3 count: its even part, 0 standing for 65536.
uint32_t square_wave_count(uint16_t count) {
  uint32_t even = count & 0xFFFE;
  return even ? even : 0x10000;
}

// The count `clocks` input clocks after it stood at `start`.
uint16_t count_after(uint16_t start, uint64_t clocks) {
  if (timer.mode != 3) return uint16_t(start - clocks);  // wraps from 0 to 0xFFFF
  uint64_t until_reload = square_wave_count(start) / 2;
  if (clocks < until_reload) return uint16_t(square_wave_count(start) - 2 * clocks);
  uint64_t half_period = square_wave_count(timer.reload) / 2;
  return uint16_t(2 * half_period - 2 * ((clocks - until_reload) % half_period));
}

uint16_t count_at(uint64_t clock) {
  if (timer.load_pending && clock >= timer.load_clock) {
    return counting() ? count_after(timer.reload, clock - timer.load_clock) : timer.reload;
  }
  return counting() ? count_after(timer.base_value, clock - timer.base_clock) : timer.base_value;
}

// Fixes the count as it stands now, so that a change of mode, gate or count applies from here on.
void settle(uint64_t clock) {
  timer.base_value = count_at(clock);
  timer.base_clock = clock;
  if (timer.load_pending && clock >= timer.load_clock) timer.load_pending = false;
}

void load_at_next_clock(uint64_t clock) {
  timer.load_pending = true;
  timer.load_clock = clock + 1;
}

bool reads_kept = true;
// "Until the next event": short of the wrap, so that a clock a test sets back misses the span.
constexpr uint64_t steady_span_ticks = INT64_MAX;

void forget_reads() { timer_read_cache = {0, 0, 0, false}; }

// What the reads after one at `clock` giving `value` may reuse, in an access where a read
// changes nothing: the byte for the rest of this input clock, and in a plain down-count of the
// low byte the next clock's too; while the channel stands still, the byte until it loads.
void keep_read(uint64_t clock, uint8_t value) {
  if (!reads_kept || timer.access == access_low_high) return;
  bool load_ahead = timer.load_pending && clock < timer.load_clock;
  timer_read_cache.from_ticks = clock * ticks_per_timer_clock;
  timer_read_cache.value = value;
  if (!counting()) {
    timer_read_cache.span_ticks = load_ahead ? (timer.load_clock - clock) * ticks_per_timer_clock : steady_span_ticks;
    timer_read_cache.counts_down = false;
    return;
  }
  timer_read_cache.span_ticks = ticks_per_timer_clock;
  timer_read_cache.counts_down = timer.access == access_low && timer.mode != 3 && !load_ahead;
}

}  // namespace

TimerReadCache timer_read_cache;

uint8_t timer_channel2_read_count() {
  uint64_t clock = clock_now();
  uint16_t count = count_at(clock);
  switch (timer.access) {
    case access_low:
      keep_read(clock, uint8_t(count));
      return uint8_t(count);
    case access_high:
      keep_read(clock, uint8_t(count >> 8));
      return uint8_t(count >> 8);
    default:
      timer.read_high_next = !timer.read_high_next;
      return uint8_t(timer.read_high_next ? count : count >> 8);
  }
}

void timer_channel2_write(uint8_t value) {
  uint16_t count;
  switch (timer.access) {
    case access_low:
      count = value;
      break;
    case access_high:
      count = uint16_t(value << 8);
      break;
    default:
      timer.write_high_next = !timer.write_high_next;
      if (timer.write_high_next) {
        timer.low_written = value;
        return;
      }
      count = uint16_t(value << 8 | timer.low_written);
      break;
  }
  forget_reads();
  uint64_t now = clock_now();
  settle(now);
  timer.reload = count;
  timer.armed = true;
  load_at_next_clock(now);
}

void timer_control_write(uint8_t control) {
  uint8_t channel = control >> 6, access = (control >> 4) & 3;
  if (channel != 2 || access == access_latch) return;
  forget_reads();
  settle(clock_now());
  timer.access = access;
  timer.mode = (control >> 1) & 7;
  if (timer.mode >= 6) timer.mode -= 4;  // 6 and 7 are modes 2 and 3
  timer.write_high_next = false;
  timer.read_high_next = false;
  timer.armed = false;
  timer.load_pending = false;
}

void timer_channel2_set_gate(bool enabled) {
  if (enabled == timer.gate) return;
  forget_reads();
  uint64_t now = clock_now();
  settle(now);
  timer.gate = enabled;
  // A rising gate restarts a square wave from its full count.
  if (enabled && timer.mode == 3 && timer.armed) load_at_next_clock(now);
}

void timer_channel2_keep_reads(bool on) {
  reads_kept = on;
  forget_reads();
}

void timer_channel2_reset() {
  timer = {0, access_low_high, false, false, 0, 0, false, false, 0, 0, false, 0};
  forget_reads();
}
