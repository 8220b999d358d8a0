#include "platform/dos/platform_reset.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_console.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/graphics.h"
#include "platform/dos/mouse_driver.h"
#include "platform/pc/port_bus.h"

void platform_reset(const MachineConfig& config) {
  machine_reset(config);
  port_bus_reset();
  // SAMPLER8_BUS_SHORTCUTS=off runs the bus without its shortcuts, to show that they change
  // nothing: the tests run a second time so, and the benchmark compares what the program plays.
  const char* shortcuts = std::getenv("SAMPLER8_BUS_SHORTCUTS");
  port_bus_use_shortcuts(!(shortcuts && std::strcmp(shortcuts, "off") == 0));
  dos_memory_reset(config.conventional_memory_bytes);
  dos_files_reset();
  dos_console_reset();
  mouse_driver_reset();
  graphics_reset();
}
