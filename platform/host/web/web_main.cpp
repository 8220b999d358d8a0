// sampler8 in a browser page: the emulated PC on the web host, and the command loop.
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/host/web/web_host.h"
#include "platform/pc/machine.h"
#include "viewer/command_loop.h"

int main() {
  machine_reset(machine_default_config());
  web_host_start();
  int status = run_sampler();
  host_shutdown();
  // Once main has given the page control, its return value reaches no one: exit says it.
  std::exit(status);
}
