// Power-on for everything under the program: the emulated PC first, then the services that run
// on it (DOS memory, files and console, the mouse driver, the graphics library). The bus's
// shortcuts are on unless the environment has SAMPLER8_BUS_SHORTCUTS=off.
#pragma once

#include "platform/pc/machine.h"

void platform_reset(const MachineConfig& config);
