// sampler8: records, views and plays 8-bit sound samples on the emulated PC, in a desktop window.
#include "platform/host/desktop/desktop_host.h"
#include "platform/host/host.h"
#include "platform/platform_reset.h"
#include "viewer/command_loop.h"

int main() {
  platform_reset(machine_default_config());
  desktop_host_start();
  int status = run_sampler();
  host_shutdown();
  return status;
}
