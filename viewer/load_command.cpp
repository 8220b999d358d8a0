/*
 * Asks for a file name, reads the file over the buffer in four block-sized pieces, takes the rate
 * code from the bytes just loaded and resets the view for the next redraw.
 */
#include "viewer/load_command.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/text_format.h"
#include "viewer/screen.h"
#include "viewer/view_state.h"

namespace {

constexpr int piece_count = 4;
constexpr uint32_t rate_byte_offset = 9;

void report(ProgramState& state, const char* template_text) {
  format_text(state.message, message_capacity, template_text, {state.file_name_line});
  show_message(state.message);
}

}  // namespace

void load_command(ProgramState& state) {
  prompt_line("File to load: ", state.file_name_line, file_name_capacity);
  // A name that cannot be opened leaves the sound in memory alone: it may exist nowhere else.
  if (open_file(state.file_name_line, 0, state.file_handle) != 0) {
    report(state, "Could not open %s");
    return;
  }
  for (int piece = 0; piece < piece_count; ++piece) {
    FarPointer start = far_at(state.buffer.segment, uint32_t(piece) * block_bytes);
    // Filled before the read, so whatever a short file does not reach is silence and not the
    // previous sound.
    fill_bytes(start, block_bytes, silence);
    uint16_t bytes_read = 0;
    if (read_file(state.file_handle, start, uint16_t(block_bytes), bytes_read) != 0) {
      report(state, "Error reading %s");
    }
  }
  // The pieces start at the header slot and end 16 bytes short of the sample area's end: 4 x 64000
  // = 256000 = 16 + 255984. Those last samples would otherwise keep old sound.
  fill_bytes(sample_address(state.buffer, sample_area_bytes - header_slot_bytes), header_slot_bytes, silence);
  state.rate_code = memory_read8(far_linear(header_slot_address(state.buffer)) + rate_byte_offset);
  close_file(state.file_handle);
  view.block = 0;
  view.section = 0;
}
