// sampler8 in a browser page: the emulated PC on the web host, and the command loop.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/dos/platform_reset.h"
#include "platform/host/host.h"
#include "platform/host/web/web_host.h"
#include "viewer/command_loop.h"
#include "viewer/view_state.h"

// Whether the trace shows the zoomed view, one sample a column: the page's marks layer reads it,
// as the status line tells the block and section but not the zoom. A read of what is drawn only.
extern "C" EMSCRIPTEN_KEEPALIVE int web_view_zoomed() { return view.zoom; }

int main() {
  // Emscripten starts with every permission bit masked, which would make new files unreadable;
  // a login shell's mask instead.
  umask(022);
  platform_reset(machine_default_config());
  web_host_start();
  int status = run_sampler();
  host_shutdown();
  // Once main has given the page control, its return value reaches no one: exit says it.
  std::exit(status);
}
