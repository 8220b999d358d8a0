#include "viewer/play_command.h"

#include "sound/player.h"

namespace {

constexpr uint16_t first_printer_port = 4;
constexpr uint16_t bytes_unchanged = 0;

}  // namespace

// A right mark left of the left one gives a length far past the player's limit: it refuses,
// and nothing is played or shown.
void play_command(ProgramState& state) {
  play_sound(sample_address(state.buffer, state.left_mark), state.right_mark - state.left_mark, state.rate_code,
             first_printer_port, bytes_unchanged);
}
