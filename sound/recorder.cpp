/*
 * Fills a memory span with a header and samples read from a port. record_sound keeps the outcome
 * of record, which checks the arguments, settles rate and ports in the shared recorder state,
 * calibrates, writes the header and then loops over the samples. Calibration must come before the
 * loop: it starts the clock the loop waits on and sets the correction added to each sample.
 */
#include "sound/recorder.h"

#include "platform/pc/port_bus.h"
#include "sound/card_ports.h"
#include "sound/far_address.h"
#include "sound/sample_clock.h"
#include "sound/sound_header.h"

namespace {

constexpr RecorderState initial_recorder() {
  RecorderState state{};
  for (uint16_t i = 0; i < card_port_count; ++i) state.port_table[i] = card_ports[i];
  return state;
}

constexpr uint32_t one_mebibyte = 0x100000;
// The header and two paragraphs: the first end test, after paragraph S + 1, must not have
// passed the last paragraph already.
constexpr uint32_t shortest_span_bytes = 48;
constexpr int calibration_samples = 256;

uint32_t paragraph_linear(uint16_t paragraph, uint16_t offset) { return uint32_t(paragraph) * 16 + offset; }

// Adds in int and clamps to a byte: with a correction of 8, an input of 250 gives 258 and is
// stored as 255 instead of wrapping to 2.
uint8_t corrected(uint8_t value) {
  int sum = value + recorder.correction;
  return uint8_t(sum > 255 ? 255 : sum < 0 ? 0 : sum);
}

void write_header(uint32_t linear) {
  SoundHeader header = make_sound_header(recorder.rate_code);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&header);
  for (uint32_t i = 0; i < sound_header_bytes; ++i) memory_write8(linear + i, bytes[i]);
}

// Fills paragraphs from S + 1 on; gives the paragraph after the last one written.
uint16_t sample_loop() {
  // The header takes 16 bytes from S:o, so samples begin at S + 1 with the same offset o; later
  // paragraphs are filled from offset 0.
  uint16_t paragraph = uint16_t(recorder.start_paragraph + 1);
  uint16_t offset = recorder.start_offset;
  for (;;) {
    clock_wait(recorder.rate_code);
    uint8_t value = port_read(recorder.input_port);
    memory_write8(paragraph_linear(paragraph, offset), corrected(value));
    if (++offset < 16) continue;
    offset = 0;
    ++paragraph;
    // Tested only between paragraphs, so a key already waiting at the start still leaves samples
    // up to the first boundary.
    if (key_in_buffer()) return paragraph;
    if (paragraph == recorder.last_paragraph) return paragraph;
  }
}

uint32_t record(FarPointer start, uint32_t length, uint16_t rate, uint16_t selector) {
  recorder.start = start;
  recorder.length = length;
  recorder.rate_argument = rate;
  recorder.input_port = selector;

  // A span past 1 MiB has no 16-bit paragraph numbers, and one too short passes its last
  // paragraph before the first end test: both are refused.
  if (uint64_t(linear_address(start)) + length >= one_mebibyte) return 0;
  if (length < shortest_span_bytes) return 0;
  FarPointer reduced = advance_address(start, 0);
  recorder.start_paragraph = reduced.segment;
  recorder.start_offset = reduced.offset;
  if (recorder.start_paragraph == 0) return 0;
  recorder.last_paragraph = uint16_t(advance_address(start, length).segment - 1);
  if (recorder.last_paragraph == 0) return 0;
  if (rate > 255) return 0;
  recorder.rate_code = rate == 0 ? default_rate : uint8_t(rate);
  if (selector < card_port_count) {
    recorder.input_port = recorder.port_table[selector];
    recorder.control_port = recorder.input_port;
  } else {
    recorder.input_port = selector;
    recorder.control_port = uint16_t(selector - 2);
  }

  calibrate_input();
  write_header(paragraph_linear(recorder.start_paragraph, recorder.start_offset));
  uint16_t after_last = sample_loop();
  clock_stop(recorder.saved_control);
  // For 48 bytes from 0x1000:0, E is 0x1003 and the last paragraph 0x1002; samples fill 0x1001
  // only, and the result is 16 x 2 = 32.
  return 16u * uint16_t(after_last - recorder.start_paragraph);
}

}  // namespace

RecorderState recorder = initial_recorder();

void calibrate_input() {
  recorder.saved_control = clock_start();
  port_write(recorder.control_port, 0);
  // 256 samples of at most 255 sum to 65,280, which fits 16 bits, and the high byte is then their
  // average.
  uint16_t sum = 0;
  for (int i = 0; i < calibration_samples; ++i) {
    clock_wait(recorder.rate_code);
    sum = uint16_t(sum + port_read(recorder.input_port));
  }
  recorder.average = uint8_t(sum >> 8);
  recorder.correction = int16_t(128 - recorder.average);
}

uint32_t record_sound(FarPointer start, uint32_t length, uint16_t rate, uint16_t selector) {
  recorder.result = record(start, length, rate, selector);
  return recorder.result;
}
