// A machine on which every port access and BIOS-data read costs one timer clock: each access
// then lands on a clock edge, so sample periods come out as exact whole clocks.
#pragma once

#include "platform/host/scripted/scripted_host.h"

inline MachineConfig one_clock_per_access() {
  MachineConfig config = machine_default_config();
  config.costs.port_read_ticks = ticks_per_timer_clock;
  config.costs.port_write_ticks = ticks_per_timer_clock;
  config.costs.bda_word_read_ticks = ticks_per_timer_clock;
  return config;
}
