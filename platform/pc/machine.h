// The emulated PC's memory and virtual clock: 1 MiB of bytes and one 64-bit count of
// oscillator ticks that every platform access advances. Devices live in their own files.
#pragma once
#include <cstdint>

constexpr uint32_t memory_size_bytes = 0x100000;
constexpr uint64_t oscillator_hz = 14'318'180;           // the PC's 14.31818 MHz crystal
constexpr uint64_t ticks_per_timer_clock = 12;           // the timer's 1,193,182 Hz input
constexpr uint64_t ticks_per_ms = oscillator_hz / 1000;  // 14318: whole ticks per millisecond
constexpr uint64_t slice_ticks = ticks_per_ms;           // the host runs once per slice

// Virtual time that each kind of platform access costs, in oscillator ticks.
struct AccessCosts {
  uint32_t port_read_ticks;
  uint32_t port_write_ticks;
  uint32_t bda_word_read_ticks;  // a 16-bit read of the BIOS data area
  uint32_t mouse_call_ticks;     // one INT 33h call
  uint32_t dos_call_ticks;       // one DOS console call (key test, key read)
  uint32_t graphics_call_ticks;  // one call of the graphics library, before it draws
  uint32_t video_write_ticks;    // one byte of planar video memory: 8 pixels of a row or of a glyph
  uint32_t line_pixel_ticks;     // one pixel of a line or an outline
};

struct MachineConfig {
  uint32_t conventional_memory_bytes;  // free for alloc_paragraphs
  AccessCosts costs;
};

// The newest run of consecutive bytes written to memory, [start, end): a write at `end` extends
// it, any other starts a new one. Only watched from outside (the desktop keeps a take on disk as
// the recorder fills memory); nothing in the emulated PC reads it.
struct MemoryWriteRun {
  uint32_t start;
  uint32_t end;
};

struct Machine {
  uint8_t memory[memory_size_bytes];
  MemoryWriteRun newest_write_run;
  uint64_t now_ticks;
  uint64_t next_slice_ticks;
  uint64_t accesses;  // every access counted, so that a device can tell that none came between two
  AccessCosts costs;
  // Since the last slice: where it began, and the ticks that went to input polls.
  uint64_t slice_start_ticks;
  uint64_t polling_ticks;
  bool only_waiting;  // the slice just ended was nothing but input polls
};

extern Machine machine;

// A fast PC of the early 1990s with 600 KiB of free conventional memory.
MachineConfig machine_default_config();

// Zeroes memory, with the BIOS data area as at power-on, and sets the clock to 0. The machine
// only counts time: the devices are the port bus's to reset (port_bus_reset), and platform_reset
// calls both first, then resets the services above the PC.
void machine_reset(const MachineConfig& config);

// Runs the host's slice work for every slice boundary the clock has passed.
void machine_run_slices();

// Advances the virtual clock by the cost of one access.
inline void machine_spend(uint32_t ticks) {
  ++machine.accesses;
  machine.now_ticks += ticks;
  if (machine.now_ticks >= machine.next_slice_ticks) machine_run_slices();
}

// The cost of an input poll: the console's key test or read, a mouse-driver call. Input changes
// only between slices, so a slice of nothing but these is a program that only waits.
inline void machine_spend_polling(uint32_t ticks) {
  machine.polling_ticks += ticks;
  machine_spend(ticks);
}

// For the host, during a slice in which the program only waits: the clock moves on by `ticks`
// at once, as the polls would have moved it (to the whole slice below), and the slices passed
// over are not run.
void machine_pass_time(uint64_t ticks);
