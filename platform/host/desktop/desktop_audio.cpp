#include "platform/host/desktop/desktop_audio.h"

#include "platform/host/host.h"

// No sound device is driven yet: the converter is silent and the input reads as unconnected.
void desktop_audio_open() {}
void desktop_audio_slice(uint64_t now_ticks) { (void)now_ticks; }
void desktop_audio_close() {}
int host_sampling_input(uint64_t at_ticks) {
  (void)at_ticks;
  return -1;
}
