#include "platform/host/host.h"

// Nothing is connected to the sampling input in a scripted run unless a test feeds it.
int host_sampling_input(uint64_t at_ticks) {
  (void)at_ticks;
  return -1;
}
