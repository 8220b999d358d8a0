#include "sound/player.h"

#include "platform/pc/bios_data_area.h"
#include "platform/pc/port_bus.h"
#include "sound/card_ports.h"
#include "sound/far_address.h"
#include "sound/sample_clock.h"
#include "sound/sound_header.h"

namespace {

constexpr PlayerState initial_player() {
  PlayerState state{};
  for (uint16_t i = 0; i < card_port_count; ++i) state.port_table[i] = card_ports[i];
  for (int i = 0; i < 8; ++i) state.signature[i] = sound_signature[i];
  return state;
}

constexpr uint32_t one_mebibyte = 0x100000;
constexpr uint16_t refused = 1;
constexpr uint16_t first_printer_selector = card_port_count;
constexpr uint16_t first_plain_selector = 7;
// The walk's paragraph numbers are 16-bit: the span's end, and the paragraph after the first one
// played (which follows a header whatever the length), must lie below 1 MiB.
constexpr uint32_t last_countable_paragraph = 0xFFFF;

uint32_t paragraph_linear(uint16_t paragraph, uint16_t offset) { return uint32_t(paragraph) * 16 + offset; }

// 0 when the selector names a printer port the BIOS does not list.
uint16_t output_port_of(uint16_t selector) {
  if (selector < first_printer_selector) return player.port_table[selector];
  if (selector < first_plain_selector) {
    return bda_read_word(uint16_t(bda_printer_base_offset + 2 * (selector - first_printer_selector)));
  }
  return selector;
}

bool header_at(uint16_t paragraph, uint16_t offset) {
  for (int i = 0; i < 8; ++i) {
    if (memory_read8(paragraph_linear(paragraph, offset) + i) != player.signature[i]) return false;
  }
  return true;
}

// Plays from (paragraph, offset) to the end of paragraph E - 1, or to a key.
void sample_loop(uint16_t paragraph, uint16_t offset) {
  for (;;) {
    clock_wait(player.rate_code);
    port_write(player.output_port, memory_read8(paragraph_linear(paragraph, offset)));
    if (key_in_buffer()) return;
    if (++offset < 16) continue;
    offset = 0;
    ++paragraph;
    if (paragraph >= player.end_paragraph) return;
  }
}

uint16_t play(FarPointer start, uint32_t length, uint16_t rate, uint16_t selector, uint16_t mode) {
  player.start = start;
  player.length = length;
  player.rate_argument = rate;
  player.output_port = selector;
  player.mode_argument = mode;

  FarPointer reduced = advance_address(start, 0);
  player.start_paragraph = reduced.segment;
  player.start_offset = reduced.offset;
  if (player.start_paragraph == 0) return refused;
  if (length >= one_mebibyte) return refused;
  if (linear_address(start) + length >= one_mebibyte) return refused;
  if (uint32_t(player.start_paragraph) + 2 > last_countable_paragraph) return refused;
  player.end_paragraph = advance_address(start, length).segment;
  if (rate > 255) return refused;
  player.rate_code = uint8_t(rate);
  player.output_port = output_port_of(selector);
  if (player.output_port == 0) return refused;  // no sample goes to port 0
  player.mode_flag = 0;                         // mode 0, bytes unchanged, is the only one there is

  player.saved_control = clock_start();
  uint16_t paragraph = player.start_paragraph;
  if (header_at(paragraph, player.start_offset)) {
    uint32_t header = paragraph_linear(paragraph, player.start_offset);
    if (memory_read8(header + 8) != sound_format_8bit) {
      clock_stop(player.saved_control);
      return refused;
    }
    if (player.rate_code == 0) player.rate_code = memory_read8(header + 9);
    ++paragraph;
  }
  if (player.rate_code == 0) player.rate_code = default_rate;
  sample_loop(paragraph, player.start_offset);
  clock_stop(player.saved_control);
  return 0;
}

}  // namespace

PlayerState player = initial_player();

uint16_t play_sound(FarPointer start, uint32_t length, uint16_t rate, uint16_t selector, uint16_t mode) {
  player.result = play(start, length, rate, selector, mode);
  return player.result;
}
