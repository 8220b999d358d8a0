/*
 * Paces sampling with timer channel 2 through port reads and writes. clock_start returns the
 * control byte that clock_stop needs, and clock_wait, called between the two, spaces the samples;
 * key_in_buffer only compares two BIOS words.
 */
#include "sound/sample_clock.h"

#include "platform/pc/bios_data_area.h"
#include "platform/pc/port_bus.h"

namespace {

constexpr uint16_t interrupt_mask_port = 0x21;
constexpr uint16_t timer_channel2_port = 0x42;
constexpr uint16_t timer_control_port = 0x43;
constexpr uint16_t system_control_port = 0x61;

constexpr uint8_t irq0_bit = 0x01;
constexpr uint8_t channel2_gate_bit = 0x01;
constexpr uint8_t channel2_low_byte_mode4 = 0x98;
constexpr uint8_t channel2_low_high_mode3 = 0xB6;
constexpr uint16_t speaker_tone_count = 0x04D0;  // 1,232 clocks: about 968 Hz

}  // namespace

uint8_t clock_start() {
  uint8_t saved_control = port_read(system_control_port);
  port_write(interrupt_mask_port, port_read(interrupt_mask_port) | irq0_bit);
  port_write(timer_control_port, channel2_low_byte_mode4);
  port_write(system_control_port, port_read(system_control_port) | channel2_gate_bit);
  port_write(timer_channel2_port, 0x00);
  return saved_control;
}

void clock_wait(uint8_t rate_code) {
  // A rate code of 0 would never end this loop, as no unsigned byte is below it. With 132 it ends
  // once the count reads 131 or less.
  while (port_read(timer_channel2_port) >= rate_code) {
  }
  port_write(timer_channel2_port, 0xFF);
}

void clock_stop(uint8_t saved_control) {
  port_write(system_control_port, saved_control);
  port_write(interrupt_mask_port, port_read(interrupt_mask_port) & uint8_t(~irq0_bit));
  // The control word goes first, then the count's low byte 0xD0 and high byte 0x04, the order this
  // access mode expects.
  port_write(timer_control_port, channel2_low_high_mode3);
  port_write(timer_channel2_port, uint8_t(speaker_tone_count));
  port_write(timer_channel2_port, uint8_t(speaker_tone_count >> 8));
}

bool key_in_buffer() {
  uint16_t head = bda_read_word(bda_keyboard_head_offset);
  uint16_t tail = bda_read_word(bda_keyboard_tail_offset);
  return head != tail;
}
