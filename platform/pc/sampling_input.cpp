/*
 * Samples the host's signal at the current tick, a negative level giving 0xFF.
 */
#include "platform/pc/sampling_input.h"

#include "platform/host/host.h"
#include "platform/pc/machine.h"

uint8_t sampling_input_read() {
  int level = host_sampling_input(machine.now_ticks);
  return level < 0 ? 0xFF : uint8_t(level);
}
