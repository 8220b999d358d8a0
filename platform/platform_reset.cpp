/*
 * Restarts the platform from one configuration, emulated machine first, then the services above
 * it.
 */
#include "platform/platform_reset.h"

#include "platform/dos_console.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/graphics.h"
#include "platform/mouse_driver.h"

void platform_reset(const MachineConfig& config) {
  // Must come first: it zeroes all emulated memory, including anything a service reset had stored
  // there.
  machine_reset(config);
  dos_memory_reset(config.conventional_memory_bytes);
  dos_files_reset();
  dos_console_reset();
  mouse_driver_reset();
  graphics_reset();
}
